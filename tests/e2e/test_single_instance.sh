#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# One program per settings file. A second start with the same file ends at once with
# status 0 and the first one shows its window as "Apri" does: when shown; minimised in
# window-list mode (xfwm4, no tray), still armed; hidden to the icon (trayer), still
# armed. A first program that is stopped (SIGSTOP) holds up a second start for 2 s, by
# the bus's record of the second start's calls: that one then starts normally; one
# that crashed (SIGKILL) blocks nothing. A
# copy with a settings file of its own (another portable folder) runs beside it.
# Without a session bus every start runs on its own. Sessions of one user sharing the bus:
# a start in another login session runs beside it; one in the same session hands over its
# launcher's startup ID, which the shown window then carries.
# Usage: test_single_instance.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin single_instance "$@"
e2e_start_display
e2e_start_buses
e2e_start_xfwm4
# xfwm4 owns the screen a moment before it announces that it lists windows.
e2e_wait_state yes 10 0.05 eval 'xprop -root _NET_SUPPORTED | grep -q _NET_CLIENT_LIST' ||
    e2e_fail "xfwm4 does not announce its window list"

# second_start_hands_over WHAT: starts the same copy again; it must end with status 0
# within 3 s, before it showed a window of its own.
second_start_hands_over() {
    local first_exe=$E2E_PROGRAM_EXE
    e2e_launch_program
    local second=$E2E_PROGRAM_PID
    e2e_wait_exit "$second" 3
    ((E2E_EXIT_STATUS == 0)) || e2e_fail "$1: the second start ended with status $E2E_EXIT_STATUS"
    if [[ -s $E2E_PROGRAM_LOG ]]; then
        e2e_log "second start said: $(cat "$E2E_PROGRAM_LOG")"
    fi
    [[ $E2E_PROGRAM_EXE == "$first_exe" ]] || e2e_fail "harness: another copy started"
}

e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
first=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$first")
e2e_wait_framed "$window"

e2e_check "a second start while the first one is shown: it ends, the first stays shown"
second_start_hands_over shown
e2e_is_viewable "$window" || e2e_fail "the first program's window went away"
e2e_is_running "$first" || e2e_fail "the first program ended"

e2e_check "window-list mode: armed and minimised, a second start brings the window back, still armed"
e2e_click_start "$window"
e2e_wait_window_state "$window" Iconic || e2e_fail "Start did not minimise the window"
second_start_hands_over minimised
e2e_wait_window_state "$window" Normal 5 || e2e_fail "the window stayed $(e2e_window_state "$window")"
e2e_wait_viewable "$window" yes || e2e_fail "the window is not on the screen"
e2e_wait_state yes 3 0.05 e2e_title_shows_time "$window" ||
    e2e_fail "not armed any more: the title is '$(e2e_title "$window")'"
e2e_stop_process "$first"

e2e_check "with a tray: armed and hidden to the icon, a second start shows the window, still armed"
e2e_start_tray_host
e2e_launch_program
first=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$first")
e2e_find_tray_icon "$first" >/dev/null
e2e_click_start "$window"
e2e_wait_viewable "$window" no || e2e_fail "Start did not hide the window"
second_start_hands_over hidden
e2e_wait_viewable "$window" yes || e2e_fail "the hidden window did not come back"
e2e_wait_state yes 3 0.05 e2e_title_shows_time "$window" ||
    e2e_fail "not armed any more: the title is '$(e2e_title "$window")'"

e2e_check "a copy with a settings file of its own runs beside it"
first_exe=$E2E_PROGRAM_EXE
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=0 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
other=$E2E_PROGRAM_PID
e2e_wait_window "$E2E_MAIN_TITLE" "$other" >/dev/null
e2e_stop_process "$other"
# Back to the first copy.
E2E_PROGRAM_EXE=$first_exe
E2E_PROGRAM_LOG=$(dirname -- "$E2E_PROGRAM_EXE")/program.log

# activation_wait_ms: how long the first start that asked a running program to show
# itself (Activate) waited before it asked the bus for the name on its own, by the times
# the bus monitor gave both calls; false before both came.
activation_wait_ms() {
    awk '
        /^method call / {
            t = $3; sub(/^time=/, "", t); from = $4; sub(/^sender=/, "", from)
            if (caller == "" && $NF == "member=Activate") { caller = from; asked = t; next }
            if (caller != "" && from == caller && $NF == "member=RequestName") {
                printf "%.0f\n", (t - asked) * 1000; found = 1; exit
            }
        }
        END { exit !found }' "$E2E_BUS_RECORD"
}

e2e_check "a stopped first program: a second start waits 2 s for its answer, then starts normally"
e2e_start_bus_monitor
e2e_pause "$first"
e2e_launch_program
second=$E2E_PROGRAM_PID
e2e_wait_state yes 10 0.05 eval 'activation_wait_ms >/dev/null' ||
    e2e_fail "the second start did not ask the stopped program, then for the name"
waited_ms=$(activation_wait_ms)
e2e_log "the second start waited $waited_ms ms for the stopped program's answer"
((waited_ms >= 1800 && waited_ms <= 2500)) || e2e_fail "the second start waited $waited_ms ms, not 2 s"
e2e_wait_window "$E2E_MAIN_TITLE" "$second" 10 >/dev/null
e2e_stop_process "$second"
e2e_resume "$first"

e2e_check "a crashed first program blocks nothing: the next start runs"
kill -KILL "$first"
e2e_wait_gone "$first" 5 || e2e_fail "the first program did not end"
e2e_launch_program
e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID" 10 >/dev/null
e2e_is_running "$E2E_PROGRAM_PID" || e2e_fail "the start after the crash ended"

e2e_check "without a session bus every start runs on its own"
E2E_PROGRAM_ENV=("DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_DIR/no-bus")
e2e_launch_program
alone=$E2E_PROGRAM_PID
e2e_wait_window "$E2E_MAIN_TITLE" "$alone" 10 >/dev/null
e2e_launch_program
e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID" 10 >/dev/null
e2e_is_running "$alone" || e2e_fail "the first start without a bus ended"
E2E_PROGRAM_ENV=()

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"

e2e_check "one bus, two login sessions: each runs its own; a start in the same session hands over its startup ID"
e2e_install_program "$E2E_NOCTURO" "$(e2e_ini Countdown=0 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
E2E_PROGRAM_ENV=(XDG_SESSION_ID=41)
e2e_launch_program
console=$E2E_PROGRAM_PID
console_window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$console")
E2E_PROGRAM_ENV=(XDG_SESSION_ID=c42)
e2e_launch_program
remote=$E2E_PROGRAM_PID
e2e_wait_window "$E2E_MAIN_TITLE" "$remote" 10 >/dev/null
e2e_is_running "$console" || e2e_fail "the start in another session ended the first one"
e2e_stop_process "$remote"
startup_id="nocturo-e2e-$$_TIME$(($(e2e_now_ms) % 100000))"
E2E_PROGRAM_ENV=(XDG_SESSION_ID=41 "DESKTOP_STARTUP_ID=$startup_id")
second_start_hands_over "same session"
E2E_PROGRAM_ENV=()
e2e_is_viewable "$console_window" || e2e_fail "the first program's window went away"
shown_id=$(xprop -id "$console_window" _NET_STARTUP_ID)
[[ $shown_id == *"\"$startup_id\""* ]] || e2e_fail "the window carries $shown_id, not the ID $startup_id"
