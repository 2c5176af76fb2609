#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# An administrator's defaults in $XDG_CONFIG_DIRS: with neither a file beside the program
# nor the user's own file, the first nocturo/nocturo.INI of those folders (relative
# entries skipped) is read; its auto-start and power action fire the request it names.
# Save writes the user's own file and leaves the defaults untouched; from then on the
# user's file is read, whatever the defaults say.
# Usage: test_system_settings.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin system_settings "$@"
e2e_start_display
e2e_start_tray_host
e2e_start_buses

empty=$E2E_DIR/xdg-empty first=$E2E_DIR/xdg-first later=$E2E_DIR/xdg-later
mkdir -p -- "$empty" "$first/nocturo" "$later/nocturo" "$E2E_DIR/relative/nocturo"
# Restart after an 8 s countdown, started by itself: the first folder's defaults.
e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=0 ss=8 mode=1 >"$first/nocturo/nocturo.INI"
e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=0 ss=1 mode=0 >"$later/nocturo/nocturo.INI"
cp -- "$later/nocturo/nocturo.INI" "$E2E_DIR/relative/nocturo/nocturo.INI"
chmod 0444 "$first/nocturo/nocturo.INI"
defaults_before=$(sha256sum <"$first/nocturo/nocturo.INI")
own=$XDG_CONFIG_HOME/nocturo/nocturo.INI
E2E_PROGRAM_ENV=("XDG_CONFIG_DIRS=relative:$empty:$first:$later")

# From here, where the relative entry would find a file.
cd -- "$E2E_DIR"

# run_until_request METHOD SAVE: starts the program (no file beside it); presses Save
# within the auto-start's 5 s when SAVE is 1; then expects the request METHOD.
run_until_request() {
    local method=$1 save=$2 calls_before window
    calls_before=$(e2e_fake_calls | wc -l)
    e2e_start_program "$E2E_NOCTURO"
    window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID")
    if ((save)); then
        e2e_click_save "$window"
        e2e_wait_state yes 3 0.05 test -s "$own" || e2e_fail "Save wrote no file at $own"
    fi
    e2e_wait_fake_calls $((calls_before + 1)) 25 || e2e_fail "no request within 25 s"
    read -r got _ < <(e2e_fake_calls | tail -n +$((calls_before + 1)))
    [[ $got == "$method" ]] || e2e_fail "the login manager got '$got', not '$method'"
    e2e_stop_process "$E2E_PROGRAM_PID"
}

e2e_check "the first defaults file of XDG_CONFIG_DIRS is read: auto-start, 8 s, restart"
run_until_request Reboot 1

e2e_check "Save wrote the user's own file and left the defaults alone"
grep -q '^mode=1' "$own" || e2e_fail "the user's file holds no mode=1: $(cat "$own")"
[[ $(sha256sum <"$first/nocturo/nocturo.INI") == "$defaults_before" ]] ||
    e2e_fail "the defaults file changed"

e2e_check "from then on the user's own file is read, whatever the defaults say"
chmod 0644 "$first/nocturo/nocturo.INI"
e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=0 ss=1 mode=0 >"$first/nocturo/nocturo.INI"
run_until_request Reboot 0
