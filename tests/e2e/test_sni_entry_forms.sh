#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The program keeps its StatusNotifierItem registered whatever form the watcher writes
# its list in: an entry it can map to itself (GNOME's "BUS@PATH") needs no registration
# beyond the first; an entry it cannot map (a bare path) makes it register again at most
# once, never a stream of new items (each would show as one more icon).
# Usage: test_sni_entry_forms.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin sni_entry_forms "$@"
fake_watcher=$(dirname -- "$E2E_FAKE_LOGIND")/fake_sni_watcher
e2e_start_display
e2e_start_buses

# registrations_in_15_s FORM: starts the fake watcher writing FORM and the program, and
# sets count to how many times the program registered in its first 15 s; then ends both.
registrations_in_15_s() {
    local record=$E2E_DIR/registrations-$1 watcher
    : >"$record"
    "$fake_watcher" "$1" "$record" >>"$E2E_DIR/fake_sni_watcher.log" 2>&1 &
    watcher=$!
    E2E_STARTED_PIDS+=("$watcher")
    e2e_wait_state yes 10 0.05 e2e_sni_host_registered || e2e_fail "the fake watcher did not answer"
    e2e_start_program "$E2E_NOCTURO"
    e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID" >/dev/null
    e2e_sleep_until $((E2E_PROGRAM_LAUNCH_US / 1000 + 15000))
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
