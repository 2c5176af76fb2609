#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# A settings file with the auto-start ticked and a 2 s countdown: the program presses
# Start by itself, and when the countdown is due exactly one request reaches the login
# manager, PowerOff(false) for power action 0 and Reboot(false) for 1 and for -1 (no
# entry selected).
# Usage: test_autostart_countdown.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

# mode in the settings file -> the request the login manager must receive
cases=(
    "0 PowerOff false"
    "1 Reboot false"
    "-1 Reboot false"
)

e2e_begin autostart_countdown "$@"
e2e_start_display
e2e_start_tray_host
e2e_start_buses

for case in "${cases[@]}"; do
    read -r mode method argument <<<"$case"
    e2e_check "mode=$mode: auto-start, 2 s countdown, then exactly one '$method $argument'"
    calls_before=$(e2e_fake_calls | wc -l)
    e2e_start_program "$E2E_NOCTURO" \
        "$(e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=0 ss=2 "mode=$mode")"
    pid=$E2E_PROGRAM_PID
    window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")

    # Auto-start after 5 s, then 2 s of countdown: 20 s leaves room for a slow machine.
    e2e_wait_fake_calls $((calls_before + 1)) 20 ||
        e2e_fail "mode=$mode: no request reached the login manager within 20 s"
    ! e2e_is_viewable "$window" || e2e_fail "mode=$mode: the window is shown although Start ran"
    # Two more ticks: a second request would come now.
    sleep 2.5
    new_calls=$(e2e_fake_calls | tail -n +$((calls_before + 1)))
    (($(wc -l <<<"$new_calls") == 1)) || e2e_fail "mode=$mode: more than one request: $new_calls"
    read -r got_method got_argument _ <<<"$new_calls"
    [[ "$got_method $got_argument" == "$method $argument" ]] ||
        e2e_fail "mode=$mode: the login manager got '$got_method $got_argument', not '$method $argument'"
    e2e_is_running "$pid" || e2e_fail "mode=$mode: the program ended by itself after the request"
    e2e_stop_process "$pid"
done
