#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Under xfwm4 (Xfce's window manager) with an XEmbed tray (trayer): three cycles of
# minimising to the icon and a double click on it bring the window back with its frame
# exactly where it was left; Start hides it to the icon, not into the window list.
# Usage: test_xfwm4.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin xfwm4 "$@"
e2e_start_display
e2e_start_buses
e2e_start_xfwm4
e2e_start_tray_host
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
e2e_wait_framed "$window"
icon=$(e2e_find_tray_icon "$pid")
e2e_log "frame $(e2e_frame_geometry "$window")"

e2e_check "three minimise and restore cycles keep the frame where it was"
e2e_cycles_keep_frame "$window" "$icon" 3
e2e_screenshot restored >/dev/null

e2e_check "with the tray there, Start hides the window to the icon"
e2e_click_start "$window"
e2e_wait_viewable "$window" no || e2e_fail "Start did not take the window off the screen"
e2e_wait_state no 5 0.05 e2e_in_client_list "$window" || e2e_fail "Start left the window in the window list"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
