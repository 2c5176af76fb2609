#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# A settings file that may not be written (immutable, so that it holds for root too):
# Save shows "Unable to write to <full path>." in the error box titled "Nocturo", the
# file keeps every byte and nothing else appears beside it; the program runs on.
# Exit status 77 (skipped) when the file system has no immutable flag.
# Usage: test_save_read_only_settings.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin save_read_only_settings "$@"
# On the build tree's disk: a temp directory on tmpfs has no immutable flag.
E2E_PROGRAMS_DIR=$E2E_OUT/programs
rm -rf -- "$E2E_PROGRAMS_DIR"
mkdir -p -- "$E2E_PROGRAMS_DIR"
e2e_install_program "$E2E_NOCTURO" "$(e2e_ini Countdown=0 AutoCountdown=0 HH=1 mm=2 ss=3 mode=1)"
ini=$E2E_PROGRAM_EXE.INI
cp -- "$ini" "$E2E_DIR/ini-before"

# Clears the flag before the harness's clean-up, whatever happens.
end_test() {
    local status=$?
    chattr -i -- "$ini" 2>/dev/null || true
    rm -rf -- "$E2E_PROGRAMS_DIR"
    (exit "$status") || true
    e2e_end
}
trap end_test EXIT
if ! chattr +i -- "$ini" 2>"$E2E_DIR/chattr.log"; then
    e2e_log "SKIP: no immutable flag on $(df --output=fstype -- "$ini" | tail -n 1): $(cat "$E2E_DIR/chattr.log")"
    E2E_REPORT_PASS=0
    exit 77
fi

e2e_start_display
e2e_start_tray_host
e2e_start_buses
e2e_launch_program
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
entries_before=$(ls -A -- "$(dirname -- "$ini")")

e2e_check "Save shows the error box titled '$E2E_ERROR_BOX_TITLE'"
e2e_click_save "$window"
box=$(e2e_wait_window "$E2E_ERROR_BOX_TITLE" "$pid" 10)

e2e_check "the box says 'Unable to write to $ini.'"
e2e_expect_error_box_text "$box" "Unable to write to $ini."
e2e_log "screenshot: $(e2e_screenshot error_box)"

e2e_check "after OK the program runs on; the file holds every byte it held, nothing beside it is new"
e2e_press_key "$box" Return
e2e_wait_viewable "$box" no 5 || e2e_fail "the error box stays after OK"
e2e_is_running "$pid" || e2e_fail "the program ended after the failed save"
cmp -- "$E2E_DIR/ini-before" "$ini" || e2e_fail "the settings file changed"
[[ $(ls -A -- "$(dirname -- "$ini")") == "$entries_before" ]] ||
    e2e_fail "the folder changed: $(ls -A -- "$(dirname -- "$ini")")"
