#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The way back through the tray icon, with real clicks on the icon that wine docks in
# trayer: Start hides the window; a single click does nothing and the icon has no tip;
# a double click on the icon brings it back, with the
# schedule's caption "System Time: ..." and Start and the locked controls disabled;
# the minimise command sends it away again and the menu's "&Apri" restores it; the menu
# (on the right button) and "&Chiudi" end the armed program at once, with no request
# recorded and the icon removed.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

wine_begin tray "$1"
e2e_start_display
e2e_start_tray_host
wine_start_server
wine_start_program "$WINE_NOCTURO_RECORDING" "$(e2e_ini Countdown=1 HH=1)"
requests=$(dirname -- "$WINE_PROGRAM_EXE")/nocturo-requests.txt
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
icon=$(wine_find_tray_icon 10)

# open_menu_and KEY...: the right button on the icon (the menu must wait for its
# release), then KEY... once the menu shows.
open_menu_and() {
    xdotool mousemove --window "$icon" 8 8 mousedown 3
    sleep 0.4
    [[ -z $(wine_line "$(wine_probe list)" 'class=#32768') ]] ||
        e2e_fail "the menu opened on the right button's press, not its release"
    xdotool mouseup 3
    wine_probe menu >/dev/null
    e2e_screenshot menu >/dev/null
    xdotool key --delay 80 "$@"
}

e2e_check "Start hides the window and arms the countdown"
wine_probe click "$WINE_ID_START" >/dev/null
wine_probe wait-hidden "$WINE_MAIN_CLASS" >/dev/null
# Two ticks, so that the caption shows the time while the window is hidden.
sleep 2

e2e_check "a single click on the icon does nothing; resting on it shows no tip"
xdotool mousemove --window "$icon" 8 8 click 1
sleep 1.5
list=$(wine_probe list)
[[ -z $(wine_line "$list" "class=$WINE_MAIN_CLASS") ]] || e2e_fail "a single click showed the window"
[[ -z $(wine_line "$list" 'class=tooltips_class32') ]] || e2e_fail "the icon shows a tip: $list"

e2e_check "a double click on the docked icon restores the window with the time in its caption"
xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
dump=$(wine_probe dump)
caption=$(wine_field "$(wine_line "$dump" "class=$WINE_MAIN_CLASS")" text)
[[ $caption =~ ^\"System\ Time:\ [^\"]*[0-9]{2}.[0-9]{2}[^\"]*\"$ ]] ||
    e2e_fail "the caption is $caption, not \"System Time: <time>\""
wine_expect_table "$dump" "class=$WINE_MAIN_CLASS;iconic=0" \
    "id=$WINE_ID_START;enabled=0" "id=$WINE_ID_CLOCK_MODE;enabled=0" \
    "id=$WINE_ID_COUNTDOWN_MODE;enabled=0" "id=$WINE_ID_HOURS;enabled=0" \
    "id=$WINE_ID_MINUTES;enabled=0" "id=$WINE_ID_SECONDS;enabled=0" \
    "id=$WINE_ID_HOURS_EDIT;text=\"0\"" "id=$WINE_ID_MINUTES_EDIT;text=\"59\"" \
    "id=$WINE_ID_SAVE;enabled=1" "id=$WINE_ID_ACTION;enabled=1"
e2e_screenshot restored >/dev/null

e2e_check "the minimise command hides the window and the taskbar entry; '&Apri' brings both back"
wine_probe minimize >/dev/null
wine_probe wait-hidden "$WINE_MAIN_CLASS" >/dev/null
wine_probe wait-hidden "$WINE_APPLICATION_CLASS" >/dev/null
open_menu_and Down Return
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
wine_expect_table "$(wine_probe dump)" "class=$WINE_MAIN_CLASS;iconic=0;visible=1" \
    "class=$WINE_APPLICATION_CLASS;iconic=0;visible=1"

e2e_check "the menu's '&Chiudi' ends the armed program at once: no request, icon removed"
open_menu_and Down Down Return
wine_wait_program_exit 10
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
[[ ! -e $requests ]] || e2e_fail "a request was recorded: $(cat -- "$requests")"
wine_tray_icon_gone 5 || e2e_fail "the tray icon is still docked after the program ended"
