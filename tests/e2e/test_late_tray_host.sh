#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Started at login, before the desktop is ready. Under xfwm4 (a window list, no tray):
# - a StatusNotifierItem watcher and host (status-notifier-watcher, gtk-sni-tray) that
#   start 10 s after the program: the icon comes, and its activation brings back the
#   window that Start had minimised into the window list;
# - a watcher stopped (SIGSTOP) through the program's start and continued 8 s later:
#   the window shows at once, the window list is the way back meanwhile, and once the
#   watcher answers the icon comes and restores the window;
# - the same with an XEmbed tray (trayer) beside the stopped watcher: the icon docks in
#   the XEmbed tray without waiting for the watcher, and a double click on it brings
#   back the window that Start hid;
# - the watcher left without a host beside the XEmbed tray: the icon docks in the tray
#   (a watcher that has no host shows no icon).
# Usage: test_late_tray_host.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin late_tray_host "$@"
e2e_start_display
e2e_start_buses
e2e_start_xfwm4
e2e_wait_state yes 10 0.05 eval 'xprop -root _NET_SUPPORTED | grep -q _NET_CLIENT_LIST' ||
    e2e_fail "xfwm4 does not announce its window list"
ini=$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)

# start_and_minimise: a new copy (a settings file of its own), its window shown within
# 3 s; Start minimises it into the window list. Sets pid, window, started_ms.
start_and_minimise() {
    started_ms=$(e2e_now_ms)
    e2e_start_program "$E2E_NOCTURO" "$ini"
    pid=$E2E_PROGRAM_PID
    window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid" 3)
    e2e_wait_framed "$window"
    e2e_click_start "$window"
    e2e_wait_window_state "$window" Iconic || e2e_fail "Start did not minimise the window"
}

# expect_item_restores: the program's item is listed within 25 s; its activation brings
# the window back onto the screen, still armed.
expect_item_restores() {
    local item
    item=$(e2e_wait_sni_item "$pid" 25)
    e2e_log "item $item, $(($(e2e_now_ms) - started_ms)) ms after the start"
    e2e_sni_call "$item" Activate 0 0
    e2e_wait_window_state "$window" Normal 5 || e2e_fail "the window stayed $(e2e_window_state "$window")"
    e2e_wait_viewable "$window" yes || e2e_fail "the window is not on the screen"
    e2e_wait_state yes 3 0.05 e2e_title_shows_time "$window" || e2e_fail "not armed any more"
}

freeze_watcher() {
    watcher=${E2E_SNI_HOST_PIDS[0]}
    e2e_pause "$watcher"
}

e2e_check "a watcher and host that start 10 s after the program: the icon comes and restores"
start_and_minimise
e2e_sleep_until $((started_ms + 10000))
e2e_start_sni_gtk_tray
expect_item_restores
e2e_stop_process "$pid"

e2e_check "a watcher stopped through the start, continued 8 s later: the icon comes and restores"
freeze_watcher
start_and_minimise
e2e_sleep_until $((started_ms + 8000))
e2e_resume "$watcher"
expect_item_restores
e2e_stop_process "$pid"

e2e_check "the same with an XEmbed tray beside it: the icon docks there and restores"
e2e_start_tray_host
freeze_watcher
started_ms=$(e2e_now_ms)
e2e_start_program "$E2E_NOCTURO" "$ini"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid" 3)
icon=$(e2e_find_tray_icon "$pid" "" 12)
e2e_log "XEmbed icon $(($(e2e_now_ms) - started_ms)) ms after the start"
e2e_sleep_until $((started_ms + 8000))
e2e_resume "$watcher"
e2e_click_start "$window"
e2e_wait_viewable "$window" no || e2e_fail "Start did not hide the window"
e2e_wait_state no 5 0.05 e2e_in_client_list "$window" || e2e_fail "Start left the window in the window list"
e2e_double_click "$icon"
e2e_wait_viewable "$window" yes || e2e_fail "a double click on the icon did not bring the window back"

e2e_check "the watcher's host gone, the XEmbed tray beside it: a new copy's icon docks there and restores"
e2e_stop_process "$pid"
e2e_stop_process "$E2E_SNI_TRAY_PID"
e2e_wait_state no 10 0.05 e2e_sni_host_registered || e2e_fail "the watcher still lists a host"
e2e_start_program "$E2E_NOCTURO" "$ini"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid" 3)
icon=$(e2e_find_tray_icon "$pid")
e2e_click_start "$window"
e2e_wait_viewable "$window" no || e2e_fail "Start did not hide the window"
e2e_double_click "$icon"
e2e_wait_viewable "$window" yes || e2e_fail "a double click on the icon did not bring the window back"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
