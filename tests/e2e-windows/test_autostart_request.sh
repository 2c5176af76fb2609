#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The recording build armed by the auto-start. A countdown of 2 s with the auto-start
# saved as ticked presses Start 5 s after the load, hides the window and, when the time
# is up, records the request it would make - "ExitWindowsEx 12 0" for "Spegni il PC"
# (mode 0), "ExitWindowsEx 6 0" for "Riavvia il PC" (mode 1) - once, at the right
# second: never before 5 s + 2 s after the window was mapped (the X server's map event),
# at most 1.5 s after; the caption then reads "Shutdown". The auto-start arms clock
# mode too, firing in the set second of the wall clock. A click on the check box while
# the auto-start is pending cancels it, and ticking it again starts nothing.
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

# start_armed INI_TEXT: installs the recording build with INI_TEXT, starts it and sets
# WINE_MAP_US (its window's map) and requests (the recording file).
start_armed() {
    wine_install_program "$WINE_NOCTURO_RECORDING" "$1"
    requests=$(dirname -- "$WINE_PROGRAM_EXE")/nocturo-requests.txt
    wine_launch_mapped "Nocturo rel. 1.3" 30
}

# expect_request DUE_US EARLY_MS EXPECTED_LINE: waits for the recording, then checks its
# time (the file's own) against DUE_US, its content, and the window once fired.
expect_request() {
    local due_us=$1 early=$2 expected=$3 deadline lag_ms
    # Waiting for the file is polling, but the time compared is the file's own.
    deadline=$(e2e_deadline 20)
    until [[ -s $requests ]]; do
        e2e_before "$deadline" || e2e_fail "no request recorded within 20 s$(wine_x_errors)"
        sleep 0.05
    done
    lag_ms=$((($(wine_mtime_us "$requests") - due_us) / 1000))
    e2e_log "request recorded $lag_ms ms after it was due"
    ((lag_ms >= -early)) || e2e_fail "the request came $((-lag_ms)) ms early"
    ((lag_ms <= late_ms)) || e2e_fail "the request came $lag_ms ms late"
    # One line, and no second one a tick later.
    sleep 1.5
    cmp -s "$requests" <(printf '%s\r\n' "$expected") ||
        e2e_fail "the recording holds: $(wine_ini_bytes "$requests")"
    wine_expect_table "$(wine_probe dump)" \
        "class=$WINE_MAIN_CLASS;visible=0;text=\"Shutdown\"" "id=$WINE_ID_START;enabled=0" \
        "id=$WINE_ID_CLOCK_MODE;enabled=0" "id=$WINE_ID_COUNTDOWN_MODE;enabled=0"
}

# countdown_case MODE EXPECTED_LINE
countdown_case() {
    e2e_check "countdown, mode $1: records '$2' at map + 5 s + $duration_s s"
    start_armed "$(e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=0 ss=$duration_s mode="$1")"
    expect_request $((WINE_MAP_US + (5 + duration_s) * 1000000)) "$early_ms" "$2"
    wine_expect_table "$(wine_probe dump)" "id=$WINE_ID_HOURS;enabled=0" \
        "id=$WINE_ID_SECONDS_EDIT;text=\"0\""
    wine_close_program
}

countdown_case 0 "ExitWindowsEx 12 0"
countdown_case 1 "ExitWindowsEx 6 0"

e2e_check "clock mode armed by the auto-start fires in the set second, not before"
# A time of day 10 s ahead: the auto-start (5 s) arms it well before.
target_s=$(($(date +%s) + 10))
start_armed "$(e2e_ini Countdown=0 AutoCountdown=1 HH="$(date -d "@$target_s" +%-H)" \
    mm="$(date -d "@$target_s" +%-M)" ss="$(date -d "@$target_s" +%-S)" mode=1)"
expect_request $((target_s * 1000000)) 0 "ExitWindowsEx 6 0"
wine_expect "$(wine_probe dump)" "id=$WINE_ID_HOURS" enabled=1
wine_close_program

e2e_check "a click on the check box while the auto-start is pending cancels it"
start_armed "$(e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=0 ss=1 mode=0)"
wine_probe click "$WINE_ID_AUTOSTART" >/dev/null
wine_probe click "$WINE_ID_AUTOSTART" >/dev/null
sleep $((5 + 1 + 2))
wine_expect_table "$(wine_probe dump)" "class=$WINE_MAIN_CLASS;visible=1" \
    "id=$WINE_ID_START;enabled=1" "id=$WINE_ID_AUTOSTART;check=1"
[[ ! -e $requests ]] || e2e_fail "a request was recorded: $(cat -- "$requests")"
wine_close_program
