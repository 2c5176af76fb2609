#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The real program under a faked wall clock (libfaketime, Europe/Rome) that crosses a
# daylight-saving change while a schedule is armed by the auto-start:
# - a 15 s countdown across the end of summer time (03:00 CEST -> 02:00 CET) fires no
#   earlier than 5 s + 15 s after the launch, although the time of day went back;
# - clock mode set to 02:30:00 on the night the clock jumps from 02:00 to 03:00 still
#   fires, in the tick that passes over the missing hour.
# The elapsed-time clock and Qt's timers stay real (DONT_FAKE_MONOTONIC).
# Usage: test_clock_changes.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

faketime_library=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[[ -r $faketime_library ]] || e2e_fail "libfaketime is missing (Debian package faketime)"

# name | fake start (UTC epoch) | settings | earliest and latest request (ms after launch)
cases=(
    "countdown_over_fall_back|1792889988|Countdown=1 HH=0 mm=0 ss=15|20000|40000"
    "clock_mode_over_spring_forward|1774745988|Countdown=0 HH=2 mm=30 ss=0|10000|30000"
)

e2e_begin clock_changes "$@"
e2e_start_display
e2e_start_tray_host
e2e_start_buses

for case in "${cases[@]}"; do
    IFS='|' read -r name epoch settings earliest latest <<<"$case"
    e2e_check "$name: one request, between $earliest and $latest ms after the launch"
    calls_before=$(e2e_fake_calls | wc -l)
    # shellcheck disable=SC2086 # the settings are KEY=VALUE words
    e2e_install_program "$E2E_NOCTURO" "$(e2e_ini AutoCountdown=1 mode=0 $settings)"
    E2E_PROGRAM_ENV=(LD_PRELOAD="$faketime_library" FAKETIME="@$epoch" FAKETIME_FMT=%s
                     DONT_FAKE_MONOTONIC=1 TZ=Europe/Rome)
    e2e_launch_program
    E2E_PROGRAM_ENV=()
    pid=$E2E_PROGRAM_PID
    e2e_wait_fake_calls $((calls_before + 1)) $((latest / 1000 + 5)) ||
        e2e_fail "$name: no request reached the login manager"
    read -r _ _ _ request_ms <<<"$(e2e_fake_calls | tail -n 1)"
    after_launch=$((request_ms - E2E_PROGRAM_LAUNCH_US / 1000))
    e2e_log "$name: request $after_launch ms after the launch"
    ((after_launch >= earliest)) || e2e_fail "$name: fired early, $after_launch ms after the launch"
    ((after_launch <= latest)) || e2e_fail "$name: fired late, $after_launch ms after the launch"
    e2e_stop_process "$pid"
    # libfaketime leaves its shared clock behind when its process is ended.
    rm -f -- "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"
done
