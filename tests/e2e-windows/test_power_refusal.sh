#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The recording build when the system says no (nocturo-answers.txt beside it sets the
# answers). An exit request refused: at the firing the window comes back with its
# caption "Shutdown" and the error box gives the system's words for the error; one
# request only. An account without the shutdown privilege: the auto-start's Start
# warns at once, the schedule runs all the same, and the firing's box follows.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

wine_begin power_refusal "$1"
e2e_start_display
e2e_start_tray_host
wine_start_server
boxes=0

# start_armed MODE ANSWER_LINE...: the recording build with a 3 s countdown for MODE
# that starts by itself, the system answering as ANSWER_LINE... say.
start_armed() {
    local mode=$1
    shift
    wine_install_program "$WINE_NOCTURO_RECORDING" \
        "$(e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=0 ss=3 mode="$mode")"
    requests=$(dirname -- "$WINE_PROGRAM_EXE")/nocturo-requests.txt
    printf '%s\r\n' "$@" >"$(dirname -- "$WINE_PROGRAM_EXE")/nocturo-answers.txt"
    wine_launch_program
}

# expect_box ICON TEXT_PREFIX: the box (caption "Nocturo", ICON: stop for an error,
# warning for the warning at Start; OK) whose text starts with TEXT_PREFIX and ends
# with "."; prints its text, then presses OK.
expect_box() {
    local answer text
    answer=$(wine_probe --timeout 20000 msgbox)
    wine_expect "$answer" 'caption="Nocturo"' "icon=$1" 'buttons="1:OK"'
    text=$(wine_field "$answer" text)
    text=${text#\"}
    text=${text%\"}
    [[ $text == "$2"*. ]] || e2e_fail "the box says '$text', not '$2...'"
    e2e_log "the box says: $text"
    boxes=$((boxes + 1))
    e2e_screenshot "box-$boxes" >/dev/null
    wine_probe msgbox-press >/dev/null
    wine_probe wait-gone "#32770" >/dev/null || true
}

# expect_one_request LINE: the recording holds LINE once, and a tick later still once.
expect_one_request() {
    sleep 1.5
    cmp -s "$requests" <(printf '%s\r\n' "$1") ||
        e2e_fail "the recording holds: $(wine_ini_bytes "$requests")"
}

e2e_check "the exit request refused (ERROR_ACCESS_DENIED): no box at Start, the window back at the firing"
start_armed 0 "ExitWindowsEx 5"
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
expect_box stop "Lo spegnimento del PC non è riuscito: "
[[ -s $requests ]] || e2e_fail "the box came before the request"
wine_expect_table "$(wine_probe dump)" "class=$WINE_MAIN_CLASS;visible=1;text=\"Shutdown\"" \
    "id=$WINE_ID_START;enabled=0" "id=$WINE_ID_HOURS;enabled=0"
expect_one_request "ExitWindowsEx 12 0"
wine_close_program

e2e_check "an account without the privilege: Start warns, the restart is refused at the firing"
start_armed 1 "SeShutdownPrivilege absent"
expect_box warning "Attenzione: il sistema potrebbe rifiutare il riavvio del PC (questo account non ha il privilegio di spegnere il PC)"
[[ ! -e $requests ]] || e2e_fail "a request came with the warning at Start"
expect_box stop "Il riavvio del PC non è riuscito: "
wine_expect_table "$(wine_probe dump)" "class=$WINE_MAIN_CLASS;visible=1;text=\"Shutdown\""
expect_one_request "ExitWindowsEx 6 0"
wine_close_program
