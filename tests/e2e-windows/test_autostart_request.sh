#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The recording build armed by the auto-start: a countdown of 2 s with the auto-start
# saved as ticked presses Start 5 s after the load, hides the window and, when the time
# is up, records the request it would make - "ExitWindowsEx 12 0" for "Spegni il PC"
# (mode 0), "ExitWindowsEx 6 0" for "Riavvia il PC" (mode 1) - once, at the right
# second: never before 5 s + 2 s after the window was mapped (the X server's map event),
# at most 1.5 s after. The caption then reads "Shutdown".
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

duration_s=2
# The auto-start timer is armed by the load, just before the window is shown: the
# request may come that much before the map + 7 s; this bounds it.
early_ms=250
late_ms=1500

wine_begin autostart_request "$1"
e2e_start_display
e2e_start_tray_host
wine_start_server

# request_case MODE EXPECTED_LINE
request_case() {
    local mode=$1 expected=$2 requests due_us recorded_us lag_ms
    e2e_check "auto-start, mode $mode: records '$expected' at map + 5 s + ${duration_s} s"
    wine_install_program "$WINE_NOCTURO_RECORDING" \
        "$(e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=0 ss=$duration_s mode="$mode")"
    requests=$(dirname -- "$WINE_PROGRAM_EXE")/nocturo-requests.txt
    wine_wait_map "Nocturo rel. 1.3" 30
    wine_launch_program
    wine_map_time
    due_us=$((WINE_MAP_US + (5 + duration_s) * 1000000))
    # Waiting for the file is polling, but the time compared is the file's own.
    deadline=$(e2e_deadline 20)
    until [[ -s $requests ]]; do
        e2e_before "$deadline" || e2e_fail "no request recorded within 20 s$(wine_x_errors)"
        sleep 0.05
    done
    recorded_us=$(wine_mtime_us "$requests")
    lag_ms=$(((recorded_us - due_us) / 1000))
    e2e_log "request recorded $lag_ms ms after map + 5 s + ${duration_s} s"
    ((lag_ms >= -early_ms)) || e2e_fail "the request came $((-lag_ms)) ms early"
    ((lag_ms <= late_ms)) || e2e_fail "the request came $lag_ms ms late"
    # One line, and no second one a tick later.
    sleep 1.5
    cmp -s "$requests" <(printf '%s\r\n' "$expected") ||
        e2e_fail "the recording holds: $(wine_ini_bytes "$requests")"
    wine_expect_table "$(wine_probe dump)" \
        "class=$WINE_MAIN_CLASS;visible=0;text=\"Shutdown\"" "id=$WINE_ID_START;enabled=0" \
        "id=$WINE_ID_CLOCK_MODE;enabled=0" "id=$WINE_ID_COUNTDOWN_MODE;enabled=0" \
        "id=$WINE_ID_HOURS;enabled=0" "id=$WINE_ID_SECONDS_EDIT;text=\"0\""
    wine_close_program
}

request_case 0 "ExitWindowsEx 12 0"
request_case 1 "ExitWindowsEx 6 0"
