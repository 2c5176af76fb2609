#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# One case of the Linux shutdown request, made for real by logind_request_probe on a
# private system bus in a temp directory, with fake_logind recording what arrives.
#
# Usage: logind_request_test.sh CASE PROBE FAKE_LOGIND PRIVATE_BUS_SH
#   power_off              action 0 reaches the fake as "PowerOff false"
#   reboot                 action 1 reaches the fake as "Reboot false"
#   reboot_with_no_action  action -1 (no entry selected) reaches it as "Reboot false"
#   no_login_manager       a bus without org.freedesktop.login1: returns at once
#   frozen_login_manager   the fake stopped (SIGSTOP): returns at once; the call arrives
#                          once the fake runs again
#   no_bus                 no bus at the address: returns at once
set -euo pipefail

case_name=$1 probe=$2 fake_logind=$3
# shellcheck source=../support/private_bus.sh
. "$4"

dir=$(mktemp -d)
trap 'stop_started_processes; rm -rf "$dir"' EXIT
record=$dir/calls

fail() {
    echo "FAIL ($case_name): $*" >&2
    [[ -f $record ]] && sed 's/^/  recorded: /' "$record" >&2
    exit 1
}

# Waits up to 5 s for the record to hold exactly one call, then checks it.
expect_one_call() {
    local method=$1
    for _ in $(seq 250); do
        [[ -s $record ]] && break
        sleep 0.02
    done
    [[ $(wc -l <"$record") -eq 1 ]] || fail "expected exactly one call"
    grep -Eq "^$method false [0-9]+ [0-9]+\$" "$record" || fail "expected $method false"
}

run_probe() {
    # Nothing that can make a call starts before the bus is known to be ours.
    check_system_bus_is_private "$dir" || fail "the system bus is not private"
    timeout 30 "$probe" "$1" || fail "requestShutdown($1) did not return promptly"
}

case $case_name in
power_off | reboot | reboot_with_no_action)
    declare -A action=([power_off]=0 [reboot]=1 [reboot_with_no_action]=-1)
    declare -A method=([power_off]=PowerOff [reboot]=Reboot [reboot_with_no_action]=Reboot)
    start_private_system_bus "$dir"
    start_fake_logind "$fake_logind" "$dir" "$record"
    run_probe "${action[$case_name]}"
    expect_one_call "${method[$case_name]}"
    ;;
no_login_manager)
    start_private_system_bus "$dir"
    run_probe 0
    ;;
frozen_login_manager)
    start_private_system_bus "$dir"
    start_fake_logind "$fake_logind" "$dir" "$record"
    kill -STOP "$FAKE_LOGIND_PID"
    run_probe 0
    kill -CONT "$FAKE_LOGIND_PID"
    expect_one_call PowerOff
    ;;
no_bus)
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus-here"
    run_probe 0
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
