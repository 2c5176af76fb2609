#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The program keeps its StatusNotifierItem registered whatever form the watcher writes
# its list in: an entry it can map to itself (GNOME's "BUS@PATH") needs no registration
# beyond the first; an entry it cannot map (a bare path) makes it register again at most
# once, never a stream of new items (each would show as one more icon). A watcher that
# refuses the first question for its list (as one that does not serve yet) is registered
# with again at once; with entries the program cannot map, that once only, however long
# the program goes on asking. A watcher that refuses the first registration itself is
# registered with again at once, not after the long wait.
# Usage: test_sni_entry_forms.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin sni_entry_forms "$@"
fake_watcher=$(dirname -- "$E2E_FAKE_LOGIND")/fake_sni_watcher
e2e_start_display
e2e_start_buses

# start_watcher_and_program FORM [refuse-first-question]: starts the fake watcher
# writing FORM, recording to $record (and its questions to $record.questions), and the
# program. Sets record and watcher.
start_watcher_and_program() {
    record=$E2E_DIR/registrations-$1${2:+-$2}
    : >"$record"
    "$fake_watcher" "$1" "$record" ${2:+"$2"} >>"$E2E_DIR/fake_sni_watcher.log" 2>&1 &
    watcher=$!
    E2E_STARTED_PIDS+=("$watcher")
    e2e_wait_state yes 10 0.05 e2e_sni_host_registered || e2e_fail "the fake watcher did not answer"
    e2e_start_program "$E2E_NOCTURO"
    e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID" >/dev/null
}

# registrations_in_15_s FORM: sets count to how many times the program registered in its
# first 15 s with the fake watcher writing FORM; then ends both.
registrations_in_15_s() {
    start_watcher_and_program "$1"
    e2e_sleep_until $((E2E_PROGRAM_LAUNCH_US / 1000 + 15000))
    stop_watcher_and_program
}

# registrations_until_the_last_question FORM: as registrations_in_15_s, with a watcher
# that refuses the first question, until the program has stopped asking: it registers
# again only on an answer, and asks a bounded number of times, a pause of half a second
# apart (3 s without a question: it has stopped).
registrations_until_the_last_question() {
    local questions last_change deadline now asked=-1
    start_watcher_and_program "$1" refuse-first-question
    deadline=$(e2e_deadline 60)
    while true; do
        now=$(e2e_now_ms)
        questions=$(wc -l <"$record.questions")
        if ((questions != asked)); then
            asked=$questions
            last_change=$now
        elif ((asked > 1 && now - last_change >= 3000)); then
            break
        fi
        e2e_before "$deadline" || e2e_fail "the program still asks the watcher after 60 s ($asked questions)"
        sleep 0.1
    done
    e2e_log "$asked questions for the list, the last $((last_change - E2E_PROGRAM_LAUNCH_US / 1000)) ms after the launch"
    stop_watcher_and_program
}

# stop_watcher_and_program: ends the program and the fake watcher; sets count to the
# registrations recorded.
stop_watcher_and_program() {
    e2e_stop_process "$E2E_PROGRAM_PID"
    e2e_stop_process "$watcher"
    e2e_wait_state no 10 0.05 e2e_bus_has_name org.kde.StatusNotifierWatcher ||
        e2e_fail "the fake watcher stayed on the bus"
    count=$(wc -l <"$record")
}

e2e_check "entries written BUS@PATH: one registration"
registrations_in_15_s bus@path
((count == 1)) || e2e_fail "$count registrations with a watcher that writes BUS@PATH, not 1"

e2e_check "entries that name no bus: at most one registration more"
registrations_in_15_s path
((count >= 1 && count <= 2)) ||
    e2e_fail "$count registrations with a watcher whose entries name no bus, not 1 or 2"
e2e_log "$count registrations"

e2e_check "the first question refused, entries that name no bus: one registration more, not a stream"
registrations_until_the_last_question path
((count == 2)) ||
    e2e_fail "$count registrations with a watcher that refused the first question and whose entries name no bus, not 2"

# Qt tells of a refused registration only in a warning ("QDBusTrayIcon encountered a
# D-Bus error"), which the program reads: told, it registers again at the watcher's next
# answer; not told (Qt's words or its way changed), only after 10 s.
e2e_check "the first registration refused by a watcher that answers for its list: registered again at once"
start_watcher_and_program bus@path refuse-first-registration
e2e_wait_state yes 15 0.05 eval '(($(wc -l <"$record.times") >= 2))' ||
    e2e_fail "no registration after the refused one within 15 s"
mapfile -t times <"$record.times"
gap=$((times[1] - times[0]))
e2e_log "registered again $gap ms after the refusal"
((gap < 5000)) ||
    e2e_fail "registered again only $gap ms after the refusal: Qt's warning of it did not reach the program"
stop_watcher_and_program
((count == 1)) || e2e_fail "$count registrations taken after the refusal, not 1"
