#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# One program per settings file: with the first one armed and hidden to the tray, a
# second start of the same nocturo.exe ends with status 0 and the first one's window
# comes back, still armed; only one main window exists. A copy in another folder (a
# settings file of its own) runs beside it. A first program that is stopped (SIGSTOP)
# does not keep a second start from running: after 2 s without an answer it starts normally.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

wine_begin single_instance "$1"
e2e_start_display
e2e_start_tray_host
wine_start_server

# main_windows_are COUNT: that many main windows exist in the prefix.
main_windows_are() {
    (($(wine_probe list | grep -c "class=$WINE_MAIN_CLASS") == $1))
}

wine_start_program "$WINE_NOCTURO_RECORDING" "$(e2e_ini Countdown=1 HH=1)"
first=$WINE_PROGRAM_PID
first_exe=$WINE_PROGRAM_EXE
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null

e2e_check "armed and hidden, the first program is asked by a second start, which ends with status 0"
wine_probe click "$WINE_ID_START" >/dev/null
wine_probe wait-hidden "$WINE_MAIN_CLASS" >/dev/null
wine_launch_program
e2e_wait_exit "$WINE_PROGRAM_PID" 20
((E2E_EXIT_STATUS == 0)) || e2e_fail "the second start ended with status $E2E_EXIT_STATUS"
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
list=$(wine_probe list)
(($(grep -c "class=$WINE_MAIN_CLASS" <<<"$list") == 1)) || e2e_fail "not one main window: $list"
wine_expect_table "$(wine_probe dump)" "id=$WINE_ID_START;enabled=0"
e2e_is_running "$first" || e2e_fail "the first program ended"

e2e_check "a copy in another folder runs beside it"
wine_start_program "$WINE_NOCTURO_RECORDING" "$(e2e_ini Countdown=1 HH=1)"
e2e_wait_state yes 20 0.2 main_windows_are 2 ||
    e2e_fail "the second copy showed no window of its own: $(wine_probe list)"

e2e_check "a stopped first program does not keep a second start from running: it starts normally"
e2e_pause "$first"
wine_install_program "$WINE_NOCTURO_RECORDING" "" "$(dirname -- "$first_exe")"
wine_launch_program
e2e_wait_state yes 30 0.2 main_windows_are 3 ||
    e2e_fail "the start beside the stopped program showed no window: $(wine_probe list)"
e2e_is_running "$WINE_PROGRAM_PID" || e2e_fail "the start beside the stopped program ended"
e2e_resume "$first"
