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
# The system's answers (the probe waits for them and prints what the user would read):
#   answer_accepted            the request taken: "accepted", one call
#   answer_refused             PowerOff refused with an error: its message, one call
#   answer_no_login_manager    nobody owns the name: "does not answer", at once
#   answer_frozen_login_manager  no reply: "does not answer" after 25 s, not before
#   answer_wrong_kind          PowerOff answered with a uint32: "does not answer", one call
#   check_yes                  CanPowerOff "yes": accepted
#   check_challenge            "challenge": an administrator's password
#   check_no_reboot            CanReboot "no" for a restart: not allowed for this user
#   check_lock                 a block lock on shutdown of another program: its name and why
#   check_other_user           another user's session of class "user"; lingering users
#                              without a session, greeters and background sessions do not count
#   check_own_lock_252         a block lock of the caller's own user, which systemd 252
#                              ignores: the plain answer
#   check_own_lock_257         the same lock where logind serves BlockWeakInhibited (257):
#                              named; a "block-weak" lock only when another user's
#   check_no_login_manager     nobody owns the name: "does not answer", at once
#   check_frozen_login_manager no reply: "does not answer" after 5 s, not before
#   check_no_bus               no bus at the address: "does not answer", at once
#   check_stalled_bus          the bus daemon stopped: the probe returns at once, "does not
#                              answer" after 5 s, and ends
#   check_wrong_kind           CanPowerOff answered with a uint32 once: "does not answer";
#                              asked again, the right answer counts
# The sleep locks of an armed schedule (the probe takes them and lets them go, twice):
#   hold_wrong_kind            logind, the portal and PowerManagement (fake_portal.py on a
#                              private session bus) each answer the first lock with the
#                              wrong kind: no lock from it; the second time every lock is
#                              taken, and every lock taken is let go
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
    timeout 40 "$probe" "$@" >"$dir/probe.out" || {
        cat "$dir/probe.out" >&2
        fail "the probe ($*) did not return promptly, or was answered twice"
    }
    cat "$dir/probe.out"
}

# expect_answer TEXT [MIN_MS MAX_MS]: the probe printed exactly one answer, TEXT, after
# MIN_MS to MAX_MS (default 0 to 2000).
expect_answer() {
    local want=$1 min=${2:-0} max=${3:-2000} line ms text
    [[ $(grep -c '^answer after ' "$dir/probe.out") -eq 1 ]] || fail "expected exactly one answer"
    line=$(grep '^answer after ' "$dir/probe.out")
    ms=${line#answer after }
    ms=${ms%% ms:*}
    text=${line#*ms: }
    [[ $text == "$want" ]] || fail "the answer is '$text', not '$want'"
    ((ms >= min && ms <= max)) || fail "answered after $ms ms, not within $min..$max ms"
}

# answers LINE...: what the fake login manager is to answer (read at every call).
answers() {
    printf '%s\n' "$@" >"$dir/logind-answers"
}

with_fake() {
    start_private_system_bus "$dir"
    start_fake_logind "$fake_logind" "$dir" "$record"
}

silent="il gestore degli accessi (systemd-logind) non risponde"
warn_off="Attenzione: il sistema potrebbe rifiutare lo spegnimento del PC"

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
answer_accepted)
    with_fake
    run_probe --answer 1
    expect_answer accepted
    expect_one_call Reboot
    ;;
answer_refused)
    with_fake
    answers "PowerOff error org.freedesktop.login1.OperationInProgress|There is already a shutdown or sleep operation in progress"
    run_probe --answer 0
    expect_answer "Lo spegnimento del PC non è riuscito: There is already a shutdown or sleep operation in progress."
    expect_one_call PowerOff
    ;;
answer_no_login_manager)
    start_private_system_bus "$dir"
    run_probe --answer 0
    expect_answer "Lo spegnimento del PC non è riuscito: $silent."
    ;;
answer_frozen_login_manager)
    with_fake
    kill -STOP "$FAKE_LOGIND_PID"
    run_probe --answer 1
    expect_answer "Il riavvio del PC non è riuscito: $silent." 25000 27000
    ;;
check_yes)
    with_fake
    run_probe --check 0
    expect_answer accepted
    grep -q '^CanPowerOff ' "$record.questions" || fail "CanPowerOff was not asked"
    [[ ! -s $record ]] || fail "asking made a request"
    ;;
check_challenge)
    with_fake
    answers "CanPowerOff challenge"
    run_probe --check 0
    expect_answer "$warn_off (serve la password di un amministratore)."
    ;;
check_no_reboot)
    with_fake
    answers "CanPowerOff yes" "CanReboot no"
    run_probe --check 1
    expect_answer "Attenzione: il sistema potrebbe rifiutare il riavvio del PC (non è consentito a questo utente)."
    ;;
check_lock)
    with_fake
    # A delay lock and a lock on sleep alone do not block shutting down.
    answers "CanPowerOff challenge" \
        "Inhibitor shutdown|Mail|Syncing|delay|1001|4000" \
        "Inhibitor sleep|Player|Playing|block|1001|4001" \
        "Inhibitor sleep:shutdown|Aggiornamenti|Installazione in corso|block|1001|4002" \
        "User 1001|anna"
    run_probe --check 0
    expect_answer "$warn_off (Aggiornamenti: Installazione in corso)."
    ;;
check_other_user)
    with_fake
    me=$(id -u)
    # Logged in as logind counts it: a session of class "user" of another user.
    answers "CanPowerOff challenge" "User $me|me" "User 1001|anna" \
        "Session 2|$me|me|user" "Session 3|1001|anna|user"
    run_probe --check 0
    expect_answer "$warn_off (un altro utente è collegato)."
    grep -q '^ListSessions ' "$record.questions" || fail "ListSessions was not asked"
    # Users that linger without a session (a rootless container's, nobody), the login
    # screen, a cron job and a lingering user's service manager: nobody logged in.
    answers "CanPowerOff challenge" "User $me|me" "User 1001|anna" "User 65534|nobody" \
        "User 120|Debian-gdm" "Session 2|$me|me|user" "Session 5|$me|me|user" \
        "Session c1|120|Debian-gdm|greeter" "Session 7|1001|anna|background" \
        "Session 8|1001|anna|manager"
    run_probe --check 0
    expect_answer "$warn_off (serve la password di un amministratore)."
    ;;
check_own_lock_252)
    answers "CanPowerOff challenge" \
        "Inhibitor shutdown|Aggiornamenti|Installazione in corso|block|$(id -u)|4002"
    with_fake
    run_probe --check 0
    expect_answer "$warn_off (serve la password di un amministratore)."
    ;;
check_own_lock_257)
    me=$(id -u)
    answers "Release 257" "CanPowerOff no" \
        "Inhibitor shutdown|Backup|Copia in corso|block-weak|$me|4001"
    with_fake
    run_probe --check 0
    expect_answer "$warn_off (non è consentito a questo utente)."
    answers "Release 257" "CanPowerOff no" \
        "Inhibitor shutdown|Backup|Copia in corso|block-weak|$me|4001" \
        "Inhibitor shutdown|Mail|Sincronizzazione|block-weak|1001|4003"
    run_probe --check 0
    expect_answer "$warn_off (Mail: Sincronizzazione)."
    answers "Release 257" "CanPowerOff challenge" \
        "Inhibitor shutdown|Aggiornamenti|Installazione in corso|block|$me|4002"
    run_probe --check 0
    expect_answer "$warn_off (Aggiornamenti: Installazione in corso)."
    ;;
check_no_login_manager)
    start_private_system_bus "$dir"
    run_probe --check 0
    expect_answer "$warn_off ($silent)."
    ;;
check_frozen_login_manager)
    with_fake
    kill -STOP "$FAKE_LOGIND_PID"
    run_probe --check 0
    expect_answer "$warn_off ($silent)." 5000 6500
    ;;
check_no_bus)
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus-here"
    run_probe --check 0
    expect_answer "$warn_off ($silent)."
    ;;
check_stalled_bus)
    with_fake
    kill -STOP "$PRIVATE_SYSTEM_BUS_PID"
    run_probe --check 0
    kill -CONT "$PRIVATE_SYSTEM_BUS_PID"
    expect_answer "$warn_off ($silent)." 5000 6500
    ;;
answer_wrong_kind)
    with_fake
    answers "Wrong PowerOff"
    run_probe --answer 0
    expect_answer "Lo spegnimento del PC non è riuscito: $silent."
    expect_one_call PowerOff
    ;;
check_wrong_kind)
    with_fake
    answers "Wrong CanPowerOff" "CanPowerOff challenge"
    run_probe --check 0
    expect_answer "$warn_off ($silent)."
    run_probe --check 0
    expect_answer "$warn_off (serve la password di un amministratore)."
    ;;
hold_wrong_kind)
    with_fake
    answers "Wrong Inhibit"
    start_private_session_bus "$dir"
    /usr/bin/python3 "$(dirname -- "$4")/fake_portal.py" "$dir/portal" --wrong-once \
        2>"$dir/portal.log" &
    PRIVATE_BUS_STARTED_PIDS+=("$!")
    gdbus wait --session --timeout 10 org.freedesktop.portal.Desktop ||
        fail "the stand-in portal did not start"
    check_system_bus_is_private "$dir" || fail "the system bus is not private"
    timeout 20 "$probe" --hold || fail "the probe did not end well"
    # A lock is let go when its last descriptor closes, which the fake sees in its own time.
    for _ in $(seq 250); do
        (($(grep -c '^release' "$record.locks") >= 3)) && break
        sleep 0.02
    done
    locks=$(cut -f1,5 "$record.locks")
    [[ $(grep '^take' <<<"$locks" | cut -f2 | tr '\n' ' ') == "delay delay block " ]] ||
        fail "logind's locks: $locks"
    (($(grep -c '^release' <<<"$locks") == 3)) || fail "not every lock was let go: $locks"
    portal=$(grep -v '^pm-' "$dir/portal" | cut -f1 | tr '\n' ' ')
    [[ $portal == "wrong-inhibit inhibit close " ]] || fail "the portal got: $portal"
    power_management=$(grep '^pm-' "$dir/portal" | cut -f1 | tr '\n' ' ')
    [[ $power_management == "pm-wrong-inhibit pm-inhibit pm-uninhibit " ]] ||
        fail "PowerManagement got: $power_management"
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
