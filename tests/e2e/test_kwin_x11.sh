#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Under KWin on X11 (Plasma's X11 session) with an XEmbed tray (trayer): the auto-start
# hides the window to the icon; minimising it through the window manager (an ICCCM
# WM_CHANGE_STATE request, as xdotool and taskbars send) withdraws it to the icon too,
# not only minimised: KWin marks it hidden and unmaps it before it calls it iconic. A
# double click on the icon brings it back in its normal state, frame where it was.
# Usage: test_kwin_x11.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

# expect_withdrawn WINDOW WHEN: the window left the screen and the window manager's
# list, and is neither iconic nor marked hidden (minimised is not sent to the icon).
expect_withdrawn() {
    local window=$1 when=$2
    e2e_wait_viewable "$window" no || e2e_fail "$when: the window is still shown"
    e2e_wait_state no 5 0.05 e2e_in_client_list "$window" ||
        e2e_fail "$when: the window stays in the window list ($(xprop -id "$window" WM_STATE _NET_WM_STATE | tr '\n\t' '  '))"
    ! xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Iconic' ||
        e2e_fail "$when: the window is left iconic"
    ! xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN ||
        e2e_fail "$when: the window is left marked hidden"
}

# expect_back WINDOW PLACE WHEN: the window is on the screen in its normal state, listed,
# its frame at PLACE.
expect_back() {
    local window=$1 place=$2 when=$3
    e2e_wait_viewable "$window" yes || e2e_fail "$when: the window did not come back"
    xprop -id "$window" WM_STATE | grep -q 'window state: Normal' ||
        e2e_fail "$when: the window is not in the normal state: $(xprop -id "$window" WM_STATE)"
    ! xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN ||
        e2e_fail "$when: the window is still marked hidden"
    e2e_wait_state yes 5 0.05 e2e_in_client_list "$window" || e2e_fail "$when: the window is not in the window list"
    e2e_expect_frame "$window" "$place" "$when"
}

e2e_begin kwin_x11 "$@"
e2e_start_display
e2e_start_buses
e2e_start_kwin_x11
e2e_start_tray_host
e2e_start_autostarting_program
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
e2e_wait_framed "$window"
icon=$(e2e_find_tray_icon "$pid")
e2e_screenshot framed >/dev/null

e2e_check "the auto-start hides the window to the icon, and the icon's double click brings it back"
expect_withdrawn "$window" "the auto-start"
e2e_double_click "$icon"
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after the auto-start"
sleep 0.3
read -r place < <(e2e_frame_geometry "$window")
e2e_log "frame $place"
expect_back "$window" "$place" "after the auto-start"

e2e_check "minimising through KWin withdraws the window to the icon, cycle after cycle"
for cycle in 1 2 3; do
    xdotool windowminimize "$window"
    expect_withdrawn "$window" "minimise $cycle"
    ((cycle > 1)) || e2e_screenshot minimised >/dev/null
    sleep 0.3
    ! e2e_is_viewable "$window" || e2e_fail "minimise $cycle: the window came back by itself"
    e2e_double_click "$icon"
    expect_back "$window" "$place" "the icon's double click after minimise $cycle"
done
e2e_screenshot restored >/dev/null

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
