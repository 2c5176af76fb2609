#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The settings file read at start, as a table of files: each row starts the program
# with one file beside it and checks the controls once the window shows. A value that is
# no whole number brings the error box (caption "Nocturo", stop icon, one OK, the
# message with its closing ".") before the window is shown; after OK the window comes
# up with the keys read before the bad one applied, the rest left as the form has them,
# and the auto-start not armed.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

wine_begin load "$1"
e2e_start_display
e2e_start_tray_host
wine_start_server

# fields HOURS MINUTES SECONDS: sets the array "time" to the rows that check the three
# time fields.
fields() {
    time=("id=$WINE_ID_HOURS_EDIT;text=\"$1\"" "id=$WINE_ID_MINUTES_EDIT;text=\"$2\""
        "id=$WINE_ID_SECONDS_EDIT;text=\"$3\"")
}

# load_case NAME INI_TEXT BOX_TEXT ROW...: starts the recording build with INI_TEXT as
# its settings file (none when empty); when BOX_TEXT is given, checks the error box and
# that the main window is not shown yet, then presses OK; checks ROW... on the shown
# window (wine_expect_table).
load_case() {
    local name=$1 ini=$2 box=$3 answer
    shift 3
    e2e_check "load: $name"
    wine_start_program "$WINE_NOCTURO_RECORDING" "$ini"
    if [[ -n $box ]]; then
        answer=$(wine_probe msgbox)
        wine_expect "$answer" 'caption="Nocturo"' "text=\"$box\"" icon=stop 'buttons="1:OK"' \
            owner="$WINE_APPLICATION_CLASS"
        [[ -z $(wine_line "$(wine_probe list)" "class=$WINE_MAIN_CLASS") ]] ||
            e2e_fail "the main window shows while the error box is open"
        e2e_screenshot "box-$name" >/dev/null
        wine_probe msgbox-press >/dev/null
    fi
    wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
    answer=$(wine_probe dump)
    wine_expect_table "$answer" "$@"
}

fields 0 0 0
load_case "no settings file" "" "" \
    "${time[@]}" "id=$WINE_ID_CLOCK_MODE;check=1" "id=$WINE_ID_COUNTDOWN_MODE;check=0" \
    "id=$WINE_ID_AUTOSTART;check=0" "id=$WINE_ID_ACTION;sel=0"
[[ ! -e $WINE_PROGRAM_INI ]] || e2e_fail "the load created the settings file"
wine_close_program

fields 0 0 0
load_case "hours abc, auto-start ticked" "$(e2e_ini HH=abc AutoCountdown=1 Countdown=1 mode=1)" \
    "'abc' is not a valid integer value." \
    "${time[@]}" "id=$WINE_ID_CLOCK_MODE;check=1" "id=$WINE_ID_COUNTDOWN_MODE;check=0" \
    "id=$WINE_ID_AUTOSTART;check=0" "id=$WINE_ID_ACTION;sel=-1" "id=$WINE_ID_START;enabled=1"
e2e_check "after the error box the auto-start is not armed: 6 s later the window still shows"
sleep 6
wine_expect "$(wine_probe dump)" "class=$WINE_MAIN_CLASS" visible=1 'text="Nocturo rel. 1.3"'
[[ ! -e $(dirname -- "$WINE_PROGRAM_EXE")/nocturo-requests.txt ]] || e2e_fail "a request was made"
wine_close_program

fields 5 0 0
# shellcheck disable=SC2016 # a literal $ in the settings file
load_case "minutes -\$7 after hours 5" "$(e2e_ini HH=5 'mm=-$7' ss=9 Countdown=1 mode=1)" \
    "'-\$7' is not a valid integer value." \
    "${time[@]}" "id=$WINE_ID_CLOCK_MODE;check=1" "id=$WINE_ID_ACTION;sel=-1"
wine_close_program

fields 10 10 7
# shellcheck disable=SC2016 # a literal $ in the settings file
load_case "hexadecimal and signed values, a flag of 2, restart" \
    "$(e2e_ini 'HH=$A' mm=0x0A ss=+7 Countdown=2 mode=1)" "" \
    "${time[@]}" "id=$WINE_ID_CLOCK_MODE;check=0" "id=$WINE_ID_COUNTDOWN_MODE;check=1" \
    "id=$WINE_ID_ACTION;sel=1"
wine_close_program

fields 0 59 0
load_case "range ends wrap, a flag of yes, a mode of abc" \
    "$(e2e_ini HH=24 mm=-1 ss=60 Countdown=yes mode=abc)" "" \
    "${time[@]}" "id=$WINE_ID_CLOCK_MODE;check=1" "id=$WINE_ID_COUNTDOWN_MODE;check=0" \
    "id=$WINE_ID_ACTION;sel=0" "id=$WINE_ID_HOURS;pos=0" "id=$WINE_ID_MINUTES;pos=59"
wine_close_program

fields 11 7 0
load_case "a 16-bit position, leading zeros, no power action" \
    "$(e2e_ini HH=65547 mm=007 mode=-1)" "" \
    "${time[@]}" "id=$WINE_ID_ACTION;sel=-1"
wine_close_program
