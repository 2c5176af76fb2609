#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The tray icon is the way back once Start has hidden the window: a double click
# shows the window again, and "&Chiudi" in its menu ends the program at once, with
# exit status 0 and no power request, although a countdown is armed.
# Usage: test_tray_restore_and_close.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin tray_restore_and_close "$@"
e2e_start_display
e2e_start_tray_host
e2e_start_buses
# A one-hour countdown: armed for the whole test, never due within it.
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")

e2e_check "Start hides the window and the icon is docked in the tray"
e2e_click_start "$window"
e2e_wait_viewable "$window" no || e2e_fail "the window is still shown after Start"
icon=$(e2e_find_tray_icon "$pid")
e2e_log "docked icon: window $icon, parent $(e2e_parent "$icon")"
e2e_screenshot hidden_with_icon >/dev/null

e2e_check "a single click on the icon leaves the window hidden"
read -r x y < <(e2e_centre "$icon")
e2e_click "$icon" "$x" "$y"
# Wait longer than a double-click interval: a restore on the single click would come now.
sleep 1
! e2e_is_viewable "$window" || e2e_fail "a single click on the icon showed the window"

e2e_check "a double click on the icon shows the window again, at its place"
e2e_double_click "$icon"
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a double click on the icon"
e2e_expect_centred_window "$window"
e2e_screenshot restored >/dev/null

e2e_check "'&Chiudi' in the icon's menu ends the program with status 0"
e2e_tray_menu_choose "$icon" "$pid" Down Down Return
e2e_wait_exit "$pid" 10
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS, not 0"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
