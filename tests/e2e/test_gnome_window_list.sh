#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# GNOME Shell as most distributions ship it, with no notification area: the program
# starts all the same, with the window list as its way back. Start minimises the window
# (its title shows the time in the list); activating it from the list
# (_NET_ACTIVE_WINDOW) brings it back armed. The tray extension switched on takes over
# (minimising hides to its icon); switched off while the window is hidden, the window
# comes back into the window list, minimised. Closing the window (the window manager's
# close request, as from the title bar) ends the program, and no power request follows.
# Usage: test_gnome_window_list.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin gnome_window_list "$@"
e2e_start_display
e2e_start_buses
e2e_start_gnome_shell without
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID

e2e_check "with no notification area the program starts, no error box"
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid" 30)
e2e_wait_framed "$window"
[[ -z $(e2e_visible_windows "$pid" "$E2E_ERROR_BOX_TITLE") ]] || e2e_fail "an error box came up"
read -r place < <(e2e_frame_geometry "$window")

e2e_check "Start minimises the window into the window list; its title shows the time"
# GNOME Shell takes a click for itself now and then in its first seconds (the button
# shows no press): Start is clicked again while the window stays as it was.
for attempt in 1 2 3 4 5; do
    e2e_click_start "$window"
    ! e2e_wait_window_state "$window" Iconic 2 || break
    e2e_log "click $attempt on Start did not reach the program"
done
e2e_window_state_is "$window" Iconic || e2e_fail "Start did not minimise the window: $(e2e_window_state "$window")"
e2e_in_client_list "$window" || e2e_fail "the minimised window is not in the window list"
e2e_wait_state yes 5 0.1 e2e_title_shows_time "$window" ||
    e2e_fail "the minimised window's title is '$(e2e_title "$window")', not the time"
# Two ticks of the title: what the minimise led the program to do, it has done. (A
# hidden window's title ticks no more: that the state tells first.)
ticked=yes
e2e_wait_title_ticks "$window" 2 || ticked=no
e2e_window_state_is "$window" Iconic || e2e_fail "the window did not stay minimised"
[[ $ticked == yes ]] || e2e_fail "the minimised window's title stopped: '$(e2e_title "$window")'"
e2e_screenshot started >/dev/null

e2e_check "activated from the window list, the window comes back where it was, armed"
xdotool windowactivate "$window"
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back from the window list"
e2e_window_state_is "$window" Normal || e2e_fail "the window is $(e2e_window_state "$window"), not Normal"
e2e_expect_frame "$window" "$place" "back from the window list"
e2e_title_shows_time "$window" || e2e_fail "the title is '$(e2e_title "$window")': the schedule stopped"

e2e_check "minimising keeps the window minimised in the list, twice"
for cycle in 1 2; do
    xdotool windowminimize "$window"
    e2e_wait_window_state "$window" Iconic || e2e_fail "cycle $cycle: not minimised"
    ticked=yes
    e2e_wait_title_ticks "$window" 2 || ticked=no
    e2e_in_client_list "$window" || e2e_fail "cycle $cycle: the window left the window list (hidden)"
    [[ $ticked == yes ]] || e2e_fail "cycle $cycle: the title stopped: '$(e2e_title "$window")'"
    xdotool windowactivate "$window"
    e2e_wait_viewable "$window" yes || e2e_fail "cycle $cycle: the window did not come back"
    e2e_expect_frame "$window" "$place" "cycle $cycle"
done

e2e_check "the tray extension switched on takes over: the icon comes, minimising hides"
e2e_gnome_tray_extension enable
e2e_wait_sni_item "$pid" 15 >/dev/null
xdotool windowminimize "$window"
e2e_wait_viewable "$window" no || e2e_fail "the window is still shown after minimising"
e2e_wait_state no 5 0.05 e2e_in_client_list "$window" ||
    e2e_fail "with the icon there, the minimised window stays in the window list"

e2e_check "the extension switched off while the window is hidden: back in the window list"
e2e_gnome_tray_extension disable
off_ms=$(e2e_now_ms)
e2e_wait_state yes 20 0.1 e2e_in_client_list "$window" ||
    e2e_fail "the window did not come back into the window list within 20 s"
e2e_log "back in the window list $(($(e2e_now_ms) - off_ms)) ms after the extension went"
e2e_wait_window_state "$window" Iconic || e2e_fail "the window came back $(e2e_window_state "$window"), not minimised"
e2e_screenshot fallen_back >/dev/null
xdotool windowactivate "$window"
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back from the window list"
e2e_expect_frame "$window" "$place" "back after the extension went"

e2e_check "closing the window ends the program; no power request follows"
e2e_request_close "$window"
e2e_wait_exit "$pid" 10
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
