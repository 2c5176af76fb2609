#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The show state that the starter passes in the start-up information: SW_SHOWMAXIMIZED
# shows the main window maximised although it has no maximise box; SW_SHOWMINNOACTIVE
# minimises the application, so that only the taskbar entry stays, and a double click
# on the tray icon brings the window back; any other state (SW_SHOWMINIMIZED, which
# wine's "start /min" passes, among them) leaves the window as it was shown.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

wine_begin show_state "$1"
e2e_start_display
e2e_start_tray_host
wine_start_server
wine_install_program "$WINE_NOCTURO"
exe=$(wine_run winepath -w "$WINE_PROGRAM_EXE" 2>/dev/null)

# start_with SHOW: the program started by the probe with that show state. (The probe's
# output goes to a file: the program may hold on to it.)
start_with() {
    wine_run "$WINE_PROBE" start "$1" "$exe" >>"$E2E_DIR/start.log" 2>&1 ||
        e2e_fail "the probe could not start the program: $(cat -- "$E2E_DIR/start.log")"
    wine_probe wait "$WINE_MAIN_CLASS" >/dev/null
}

# close_program: closes the main window; the program is not a child of this shell.
close_program() {
    wine_probe close >/dev/null
    wine_probe wait-gone "$WINE_MAIN_CLASS" >/dev/null
    wine_tray_icon_gone 10 || e2e_fail "the tray icon is still docked after the program ended"
}

e2e_check "SW_SHOWMAXIMIZED (3): the main window is maximised"
start_with 3
wine_await_table 5 "class=$WINE_MAIN_CLASS;visible=1;zoomed=1;iconic=0"
e2e_screenshot maximised >/dev/null
close_program

e2e_check "SW_SHOWMINNOACTIVE (7): only the taskbar entry stays; the tray icon restores"
start_with 7
wine_await_table 5 "class=$WINE_MAIN_CLASS;visible=0" \
    "class=$WINE_APPLICATION_CLASS;visible=1;iconic=1"
icon=$(wine_find_tray_icon 10)
xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
wine_expect_table "$(wine_probe dump)" "class=$WINE_MAIN_CLASS;visible=1;iconic=0;zoomed=0" \
    "class=$WINE_APPLICATION_CLASS;visible=1;iconic=0"
close_program

e2e_check "SW_SHOWMINIMIZED (2): the window stays as it was shown"
start_with 2
# Nothing should happen: give the show state the time it would take.
sleep 1
wine_expect_table "$(wine_probe dump)" "class=$WINE_MAIN_CLASS;visible=1;zoomed=0;iconic=0"
close_program
