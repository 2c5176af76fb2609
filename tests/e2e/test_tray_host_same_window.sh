#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# A tray host that restarts under the window id of the one before (the X server hands a
# new client the ids of the one that left), while the program is too busy to notice the
# old one end (stopped with SIGSTOP): once the program runs again, the icon docks in the
# new tray, and a double click on it brings the hidden window back.
# Usage: test_tray_host_same_window.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

# tray_owner: the tray selection's owner, 0x... (waits up to 10 s for one).
tray_owner() {
    "$E2E_WAIT_SELECTION_OWNER" _NET_SYSTEM_TRAY_S0 10000 --print ||
        e2e_fail "no tray owns the selection within 10 s"
}

# restart_tray_host: trayer ended and started again. The new trayer gets the lowest free
# client slot, and with it the ids of the client that had it, when it connects before
# any other client does: nothing else connects meanwhile (the selection is read after).
restart_tray_host() {
    e2e_stop_tray_host
    sleep 0.3
    trayer --edge bottom --align right "${E2E_TRAY_WIDTH[@]}" --height 32 \
        --transparent false --SetDockType true --SetPartialStrut true \
        >>"$E2E_DIR/trayer.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    E2E_TRAYER_PID=$!
    sleep 1
}

e2e_begin tray_host_same_window "$@"
e2e_start_display
e2e_start_tray_host
# Started with the display's first clients, trayer may have got a higher slot than a
# restarted one gets: it is restarted once before the program starts.
restart_tray_host
first_tray=$(tray_owner)
e2e_start_buses
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
e2e_click_start "$window"
e2e_wait_viewable "$window" no || e2e_fail "the window is still shown after Start"
old_icon=$(e2e_find_tray_icon "$pid")

e2e_check "the tray restarts under window $first_tray while the program is stopped"
e2e_pause "$pid"
for attempt in 1 2 3; do
    restart_tray_host
    tray=$(tray_owner)
    [[ $tray != "$first_tray" ]] || break
    e2e_log "attempt $attempt: the new tray got window $tray, not $first_tray"
done
[[ $tray == "$first_tray" ]] || e2e_fail "no restarted tray got window $first_tray in 3 attempts"

e2e_check "running again, the program docks the icon in the new tray; a double click on it shows the window"
e2e_resume "$pid"
icon=$(e2e_find_tray_icon "$pid" "$old_icon")
e2e_log "icon docked again: window $icon (was $old_icon)"
e2e_screenshot icon_docked_again >/dev/null
e2e_double_click "$icon"
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a double click on the new icon"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
