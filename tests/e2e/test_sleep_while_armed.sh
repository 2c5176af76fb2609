#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Sleep while a schedule runs, against the stand-in login manager (its locks seen as
# pipes, its PrepareForSleep sent on the test's word) and a stand-in portal on the
# session bus:
# - nothing is held before the auto-start arms a countdown; then logind's "sleep" lock
#   (asked for as "block-weak", which systemd 252 refuses, then as "block"), its
#   "delay" lock, the portal's inhibition of suspend (flag 4) and
#   org.freedesktop.PowerManagement's, each with who "Nocturo" and why
#   "Spegnimento programmato";
# - a sleep: PrepareForSleep(true) (the program lets the delay lock go), the program
#   frozen with SIGSTOP while libfaketime moves its clocks past the deadline by less
#   than the minute an announced sleep is waited for, thawed, and only then
#   PrepareForSleep(false): nothing at all between the thaw and the wake's announcement
#   (so the announcement decides), then the warning within a few seconds of it, the
#   delay lock taken again, and the power-off a minute after it, with every lock let go
#   before it (the window shown from the icon meanwhile, its title showing the ticks);
# - a second program, armed and ended with "&Chiudi" in its tray menu, lets every
#   lock go as it ends.
# Usage: test_sleep_while_armed.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

faketime_library=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[[ -r $faketime_library ]] || e2e_fail "libfaketime is missing (Debian package faketime)"
fake_portal=$(dirname -- "${BASH_SOURCE[0]}")/../support/fake_portal.py

e2e_begin sleep_while_armed "$@"
e2e_start_display
e2e_start_tray_host
e2e_start_buses
e2e_start_bus_monitor
locks=$E2E_FAKE_RECORD.locks
portal_record=$E2E_DIR/portal-calls
: >"$portal_record"
/usr/bin/python3 "$fake_portal" "$portal_record" >>"$E2E_DIR/fake_portal.log" 2>&1 &
E2E_STARTED_PIDS+=("$!")
gdbus wait --session --timeout 10 org.freedesktop.portal.Desktop || e2e_fail "the stand-in portal did not start"

# lock_lines EVENT MODE: the lock file's lines of that event and mode.
lock_lines() {
    awk -F'\t' -v event="$1" -v mode="$2" '$1 == event && $5 == mode' "$locks"
}

lock_count() {
    lock_lines "$1" "$2" | wc -l
}

# wait_lock_count EVENT MODE COUNT WHAT: waits up to 10 s for COUNT such lines.
wait_lock_count() {
    e2e_wait_state yes 10 0.05 has_lock_count "$1" "$2" "$3" || e2e_fail "$4: $(cat "$locks")"
}

has_lock_count() {
    (($(lock_count "$1" "$2") >= $3))
}

announce_sleep() {
    gdbus call --system --dest org.freedesktop.login1 --object-path /org/nocturo/test \
        --method org.nocturo.test.FakeLogind.AnnounceSleep "$1" >/dev/null ||
        e2e_fail "the stand-in login manager did not announce $1"
}

# The warning's first step: the program asks the notification service what it can do.
has_session_inhibitions() {
    grep -q '^inhibit' "$portal_record" && grep -q '^pm-inhibit' "$portal_record"
}

capability_calls() {
    grep -c 'member=GetCapabilities' "$E2E_BUS_RECORD" || true
}

has_more_warnings() {
    (($(capability_calls) > warnings_before))
}

offset_file=$E2E_DIR/faketime-offset
echo "+0" >"$offset_file"
e2e_install_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=0 ss=30 mode=0)"
E2E_PROGRAM_ENV=(LD_PRELOAD="$faketime_library" FAKETIME_TIMESTAMP_FILE="$offset_file"
                 FAKETIME_NO_CACHE=1 TZ=UTC)
e2e_launch_program
E2E_PROGRAM_ENV=()
pid=$E2E_PROGRAM_PID
cleanup_faketime() { rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"; }
E2E_END_HOOKS+=(cleanup_faketime)
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")

e2e_check "nothing is held before the schedule is armed"
[[ ! -s $locks && ! -s $portal_record ]] ||
    e2e_fail "a lock before Start: $(cat "$locks" "$portal_record")"

e2e_check "the auto-start takes logind's sleep lock, its delay lock and the portal's inhibition"
e2e_wait_viewable "$window" no 15 || e2e_fail "the auto-start did not hide the window"
wait_lock_count take block 1 "no block lock on sleep"
wait_lock_count take delay 1 "no delay lock on sleep"
expected_lock=$'sleep\tNocturo\tSpegnimento programmato'
[[ $(lock_lines take block | cut -f2-4) == "$expected_lock" ]] || e2e_fail "the block lock is $(lock_lines take block)"
[[ $(lock_lines take delay | cut -f2-4) == "$expected_lock" ]] || e2e_fail "the delay lock is $(lock_lines take delay)"
[[ $(lock_lines refuse block-weak | cut -f2-4) == "$expected_lock" ]] ||
    e2e_fail "block-weak was not asked for first: $(cat "$locks")"
e2e_wait_state yes 10 0.05 has_session_inhibitions || e2e_fail "no inhibition asked of the portal and PowerManagement: $(cat "$portal_record")"
# No parent window: "inhibit", an empty window, flag 4, the reason.
[[ $(grep '^inhibit' "$portal_record" | cut -f1-4) == $'inhibit\t\t4\tSpegnimento programmato' ]] ||
    e2e_fail "the portal was asked: $(cat "$portal_record")"
[[ $(grep '^pm-inhibit' "$portal_record" | cut -f1-3) == $'pm-inhibit\tNocturo\tSpegnimento programmato' ]] ||
    e2e_fail "PowerManagement was asked: $(cat "$portal_record")"

e2e_check "a sleep past the deadline: held from the thaw to the wake's announcement, warned on it, fired a minute later"
# The window back from the icon, still armed: a hidden window's title does not show the
# ticks.
e2e_double_click "$(e2e_find_tray_icon "$pid")"
e2e_wait_viewable "$window" yes || e2e_fail "a double click on the icon did not bring the window back"
e2e_wait_title_ticks "$window" 2 || e2e_fail "the armed schedule does not tick"
announce_sleep true
wait_lock_count release delay 1 "the delay lock was not let go on the sleep's announcement"
kill -STOP "$pid"
# Thirty seconds' countdown, forty asleep: past the deadline, and short of the minute
# after which an announced sleep whose wake is never announced counts as over.
echo "+40" >"$offset_file"
warnings_before=$(capability_calls)
kill -CONT "$pid"
e2e_wait_title_ticks "$window" 3 10 || e2e_fail "the thawed program does not tick"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "a power request before the wake's announcement: $(e2e_fake_calls)"
! has_more_warnings || e2e_fail "a warning before the wake's announcement"
(($(lock_count take delay) == 1)) || e2e_fail "the delay lock was taken again before the wake's announcement: $(cat "$locks")"
announce_sleep false
woke_ms=$(e2e_now_ms)
e2e_wait_state yes 3 0.05 has_more_warnings || e2e_fail "no warning within 3 s of the wake's announcement"
e2e_log "the warning came $(($(e2e_now_ms) - woke_ms)) ms or less after the wake's announcement"
wait_lock_count take delay 2 "the delay lock was not taken again on waking"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "a power request came with the wake: $(e2e_fake_calls)"
e2e_wait_fake_calls 1 70 || e2e_fail "no power request within 70 s of the wake"
read -r method interactive _ fired_ms < <(e2e_fake_calls)
[[ $method == PowerOff && $interactive == false ]] || e2e_fail "the request was $(e2e_fake_calls)"
e2e_log "the power-off came $((fired_ms - woke_ms)) ms after the wake's announcement"
((fired_ms - woke_ms >= 59000)) || e2e_fail "the power-off came less than a minute after the wake"
((fired_ms - woke_ms <= 62000)) || e2e_fail "the power-off came more than a minute after the wake"
wait_lock_count release block 1 "the block lock was not let go"
release_ms=$(lock_lines release block | cut -f7)
((release_ms <= fired_ms + 50)) || e2e_fail "the block lock was let go after the request ($release_ms > $fired_ms)"
e2e_wait_state yes 10 0.05 grep -q '^close' "$portal_record" || e2e_fail "the portal's inhibition was not closed: $(cat "$portal_record")"
e2e_wait_state yes 10 0.05 grep -q '^pm-uninhibit' "$portal_record" || e2e_fail "PowerManagement's inhibition was not let go: $(cat "$portal_record")"
e2e_stop_process "$pid"

e2e_check "a program ended with \"&Chiudi\" while armed lets every lock go"
: >"$locks"
: >"$portal_record"
: >"$E2E_FAKE_RECORD"
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=1 HH=1 mm=0 ss=0 mode=1)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
e2e_wait_viewable "$window" no 15 || e2e_fail "the auto-start did not hide the window"
wait_lock_count take block 1 "no block lock on sleep"
wait_lock_count take delay 1 "no delay lock on sleep"
[[ $(lock_lines take block | cut -f4) == "Riavvio programmato" ]] || e2e_fail "the restart's lock says $(lock_lines take block)"
e2e_wait_state yes 10 0.05 has_session_inhibitions || e2e_fail "no inhibition asked of the portal and PowerManagement"
icon=$(e2e_find_tray_icon "$pid")
e2e_tray_menu_choose "$icon" "$pid" Down Down Return
e2e_wait_exit "$pid" 10
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
wait_lock_count release block 1 "the block lock outlived the program"
wait_lock_count release delay 1 "the delay lock outlived the program"
e2e_wait_state yes 10 0.05 grep -q '^\(close\|gone\)' "$portal_record" || e2e_fail "the portal's inhibition outlived the program"
e2e_wait_state yes 10 0.05 grep -q '^pm-\(uninhibit\|gone\)' "$portal_record" || e2e_fail "PowerManagement's inhibition outlived the program"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was asked to power off: $(e2e_fake_calls)"
