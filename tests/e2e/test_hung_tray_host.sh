#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# A StatusNotifierItem watcher that owns its bus name but answers nothing (stopped) must
# not stall the program: the window shows at once, Start works, and the armed schedule's
# tick shows the time in the title every second; so it does with the system bus stalled
# (its daemon stopped) at Start, the first time the program reaches for that bus. While the watcher has not yet been
# taken as silent (5 s), the window manager's list (icewm) is the way back: Start
# minimises the window into it.
# Usage: test_hung_tray_host.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin hung_tray_host "$@"
e2e_start_display
e2e_start_buses
status-notifier-watcher >>"$E2E_DIR/sni-watcher.log" 2>&1 &
watcher=$!
E2E_STARTED_PIDS+=("$watcher")
e2e_wait_state yes 10 0.05 e2e_sni_watcher_answers || e2e_fail "status-notifier-watcher did not answer"
e2e_pause "$watcher"
e2e_start_icewm
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID

e2e_check "the window shows within 3 s although the watcher answers nothing"
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid" 3)
e2e_wait_framed "$window"

e2e_check "Start works at once, and the schedule ticks every second, with the system bus stalled"
e2e_pause "$PRIVATE_SYSTEM_BUS_PID"
e2e_click_start "$window"
e2e_wait_state yes 3 0.05 e2e_title_shows_time "$window" ||
    e2e_fail "no time in the title 3 s after Start: '$(e2e_title "$window")'"
first=$(e2e_title "$window")
e2e_wait_state no 3 0.05 e2e_title_is "$window" "$first" || e2e_fail "the title stayed '$first' for 3 s"
e2e_wait_title_ticks "$window" 5 7 || e2e_fail "the title stopped at '$(e2e_title "$window")'"
e2e_window_state_is "$window" Iconic ||
    e2e_fail "with no tray host that answers, Start left the window $(e2e_window_state "$window"), not minimised"
e2e_in_client_list "$window" || e2e_fail "the minimised window is not in the window list"
