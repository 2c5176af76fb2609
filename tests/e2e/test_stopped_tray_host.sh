#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# A tray host that hangs before it takes the icon (trayer stopped with SIGSTOP from
# before the program's start), under a window manager that lists windows (xfwm4): a
# docking request the tray never answered is no icon, so the auto-start minimises the
# window into the window list instead of hiding it with no way back. Once the tray runs
# again (SIGCONT) it takes the icon, and a double click on the icon brings the window
# back, still armed.
# Usage: test_stopped_tray_host.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin stopped_tray_host "$@"
e2e_start_display
e2e_start_buses
e2e_start_xfwm4
e2e_wait_state yes 10 0.05 eval 'xprop -root _NET_SUPPORTED | grep -q _NET_CLIENT_LIST' ||
    e2e_fail "xfwm4 does not announce its window list"
e2e_start_tray_host
e2e_pause "$E2E_TRAYER_PID"

e2e_start_autostarting_program
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")

e2e_check "the auto-start minimises the window into the window list, and does not hide it"
e2e_wait_window_state "$window" Iconic 15 ||
    e2e_fail "after the auto-start the window is '$(e2e_window_state "$window")', not Iconic (no WM_STATE: hidden for a tray that never took the icon)"
e2e_in_client_list "$window" || e2e_fail "the minimised window is not in the window list"
e2e_wait_state yes 3 0.05 e2e_title_shows_time "$window" || e2e_fail "the auto-start did not arm"

e2e_check "the tray, running again, takes the icon; a double click on it brings the window back, still armed"
e2e_resume "$E2E_TRAYER_PID"
icon=$(e2e_find_tray_icon "$pid" "" 10)
e2e_log "icon docked: window $icon"
e2e_screenshot icon_docked >/dev/null
e2e_double_click "$icon"
e2e_wait_window_state "$window" Normal 5 || e2e_fail "the window stayed $(e2e_window_state "$window")"
e2e_wait_viewable "$window" yes || e2e_fail "the window is not on the screen"
e2e_title_shows_time "$window" || e2e_fail "not armed any more"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
