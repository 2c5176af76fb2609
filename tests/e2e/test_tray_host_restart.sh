#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The icon survives its host: when the tray host restarts while the window is hidden,
# the icon docks again by itself, and a double click on the new icon still brings the
# window back. Otherwise a user with a hidden window would have no way back.
# Usage: test_tray_host_restart.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin tray_host_restart "$@"
e2e_start_display
e2e_start_tray_host
e2e_start_buses
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
e2e_click_start "$window"
e2e_wait_viewable "$window" no || e2e_fail "the window is still shown after Start"
old_icon=$(e2e_find_tray_icon "$pid")

e2e_check "with the tray host gone the program keeps running, window hidden"
e2e_stop_tray_host
sleep 0.5
e2e_is_running "$pid" || e2e_fail "the program ended when the tray host went away"
! e2e_is_viewable "$window" || e2e_fail "the window showed up when the tray host went away"

e2e_check "a new tray host gets the icon back"
e2e_start_tray_host
icon=$(e2e_find_tray_icon "$pid" "$old_icon")
e2e_log "icon docked again: window $icon (was $old_icon)"
e2e_screenshot icon_docked_again >/dev/null

e2e_check "a double click (of the middle button: any button) on the new icon shows the window again"
e2e_double_click "$icon" 2
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a double click on the new icon"
e2e_screenshot restored >/dev/null

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
