#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The wrap rule by the keyboard, as a user meets it: a click in a time field's edit
# box gives it the focus, and the Up and Down arrow keys step the field through the
# spin control; stepping past either end wraps (hours 0..23, minutes and seconds
# 0..59) and never carries into the neighbouring field. Two digits fit in each field,
# uncut, within its margins.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

wine_begin time_fields "$1"
e2e_start_display
e2e_start_tray_host
wine_start_server
wine_start_program "$WINE_NOCTURO"
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
layout=$(wine_probe dump)

# focus_field EDIT_ID: a click in the middle of the edit box (keys go to the window
# under the pointer when there is no window manager).
focus_field() {
    local x y
    read -r x y <<<"$(wine_client_centre "$layout" "$1")"
    xdotool mousemove "$x" "$y" click 1
}

# step KEY... EXPECTED_HOURS EXPECTED_MINUTES EXPECTED_SECONDS: presses the keys in the
# focused field, then waits until the three fields' texts and positions are those (each
# step ends in a state other than the one before it, so that the wait means something).
step() {
    local keys=("${@:1:$#-3}") hours=${*: -3:1} minutes=${*: -2:1} seconds=${*: -1:1}
    xdotool key --delay 60 "${keys[@]}"
    # The program handles the keys after xdotool returns.
    wine_await_table 5 \
        "id=$WINE_ID_HOURS_EDIT;text=\"$hours\"" "id=$WINE_ID_HOURS;pos=$hours" \
        "id=$WINE_ID_MINUTES_EDIT;text=\"$minutes\"" "id=$WINE_ID_MINUTES;pos=$minutes" \
        "id=$WINE_ID_SECONDS_EDIT;text=\"$seconds\"" "id=$WINE_ID_SECONDS;pos=$seconds"
}

e2e_check "hours: Down from 0 shows 23, Up from 23 shows 0; the other fields stay"
focus_field "$WINE_ID_HOURS_EDIT"
step Down 23 0 0
step Up 0 0 0
step Up Up 2 0 0
step Down Down Down 23 0 0

e2e_check "minutes: Down from 0 shows 59, Up from 59 shows 0; hours stay"
focus_field "$WINE_ID_MINUTES_EDIT"
step Down 23 59 0
step Up 23 0 0

e2e_check "seconds: held Down from 2 runs 1, 0, 59, 58; Up from 59 shows 0; no carry"
focus_field "$WINE_ID_SECONDS_EDIT"
step Up Up 23 0 2
step Down Down Down Down 23 0 58
step Up 23 0 59
step Up 23 0 0

e2e_check "two digits fit in each field: 23, 59, 59 uncut within the margins"
step Down 23 0 59
focus_field "$WINE_ID_MINUTES_EDIT"
step Down 23 59 59
wine_expect_table "$(wine_probe dump)" "id=$WINE_ID_HOURS_EDIT;textfit=1" \
    "id=$WINE_ID_MINUTES_EDIT;textfit=1" "id=$WINE_ID_SECONDS_EDIT;textfit=1"
e2e_screenshot two-digits >/dev/null
focus_field "$WINE_ID_SECONDS_EDIT"
step Up 23 59 0

e2e_check "typing in an edit box changes nothing: the next Up steps from the value shown"
step 7 a BackSpace Up 23 59 1

wine_close_program
