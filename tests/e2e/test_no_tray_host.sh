#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# On a bare X server (no tray host, no window manager to list windows) nothing could
# bring a hidden window back: the program shows its error box titled "Nocturo" and,
# after OK, ends without ever showing its main window.
# Usage: test_no_tray_host.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin no_tray_host "$@"
e2e_start_display
e2e_start_buses
e2e_start_program "$E2E_NOCTURO"
pid=$E2E_PROGRAM_PID

main_window_never_shown() {
    [[ -z $(e2e_visible_windows "$pid" "$E2E_MAIN_TITLE") ]] ||
        e2e_fail "the main window was shown although there is no tray"
}

e2e_check "an error box titled '$E2E_ERROR_BOX_TITLE' appears, and no main window"
box=
deadline=$(e2e_deadline 15)
while [[ -z $box ]]; do
    main_window_never_shown
    box=$(e2e_visible_windows "$pid" "$E2E_ERROR_BOX_TITLE" | head -n 1)
    e2e_is_running "$pid" || e2e_fail "the program ended without an error box"
    e2e_before "$deadline" || e2e_fail "no error box within 15 s"
    sleep 0.02
done
# Let the text paint, then keep the picture: the message is read from it.
sleep 0.5
main_window_never_shown
e2e_log "screenshot: $(e2e_screenshot error_box)"

e2e_check "after OK the program ends with status 0, still without its main window"
e2e_press_key "$box" Return
deadline=$(e2e_deadline 10)
while e2e_is_running "$pid"; do
    main_window_never_shown
    e2e_before "$deadline" || e2e_fail "the program still runs 10 s after OK"
    sleep 0.02
done
e2e_wait_exit "$pid" 1
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS, not 0"
