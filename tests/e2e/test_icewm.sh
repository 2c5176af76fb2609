#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Under a window manager that draws frames and has its own tray (icewm): the whole
# frame, not only the client area, is centred on the desktop; minimising the window
# through the window manager hides it to the icon (no taskbar entry left); a double
# click on the icon brings it back in its normal state, at the same place, frame and all,
# cycle after cycle.
# Usage: test_icewm.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin icewm "$@"
e2e_start_display
e2e_start_icewm
e2e_start_buses
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
e2e_wait_framed "$window"

e2e_check "the frame is centred on the desktop"
deadline=$(e2e_deadline 5)
while true; do
    read -r x y width height < <(e2e_frame_geometry "$window")
    want_x=$(((E2E_SCREEN_WIDTH - width) / 2))
    want_y=$(((E2E_SCREEN_HEIGHT - height) / 2))
    [[ "$x $y" != "$want_x $want_y" ]] || break
    e2e_before "$deadline" ||
        e2e_fail "the frame ($width x $height) is at $x,$y, not centred at $want_x,$want_y"
    sleep 0.05
done
e2e_log "frame $width x $height at $x,$y; client $(e2e_geometry "$window")"
# The window manager's frame is larger than the client area: this is what the test is about.
((width > 333 && height > 139)) || e2e_fail "the window manager drew no frame ($width x $height)"
e2e_screenshot centred >/dev/null
read -r client_before < <(e2e_geometry "$window")

e2e_check "minimising through the window manager hides the window to the icon"
icon=$(e2e_find_tray_icon "$pid")
xdotool windowminimize "$window"
e2e_wait_viewable "$window" no || e2e_fail "the window is still shown after minimising"
deadline=$(e2e_deadline 5)
while e2e_in_client_list "$window"; do
    e2e_before "$deadline" || e2e_fail "the window manager still lists the window (its taskbar entry stays)"
    sleep 0.05
done
sleep 0.5
! e2e_is_viewable "$window" || e2e_fail "the minimised window came back by itself"
e2e_screenshot minimised >/dev/null

e2e_check "a double click on the icon brings the window back in its normal state, at its place"
e2e_double_click "$icon"
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a double click on the icon"
xprop -id "$window" WM_STATE | grep -q 'window state: Normal' ||
    e2e_fail "the restored window is not in the normal state: $(xprop -id "$window" WM_STATE)"
! xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN ||
    e2e_fail "the restored window is still marked hidden"
e2e_in_client_list "$window" || e2e_fail "the restored window has no taskbar entry"
[[ $(e2e_geometry "$window") == "$client_before" ]] ||
    e2e_fail "the restored window is at $(e2e_geometry "$window"), not at $client_before"
e2e_screenshot restored >/dev/null

e2e_check "three more cycles keep the frame exactly where it was"
e2e_cycles_keep_frame "$window" "$icon" 3

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
