#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The warning a minute before the firing, on a StatusNotifierItem host (xfce4-panel's
# Status Tray) with a real notification server (dunst) on the session bus:
# - a countdown of 61 s, armed by the auto-start, warns at its first tick: one Notify
#   call with the program's name and icon, the title "Nocturo", the text for the
#   selected action, urgency critical, the default action and a button "Chiudi";
# - a click on the notification (dunst's own ActionInvoked "default") shows the window
#   again, and the program takes the notification back (CloseNotification);
# - "Chiudi" chosen in dunst's menu of the notification (its ActionInvoked "chiudi")
#   ends the program with status 0, no power request follows, and the notification
#   does not outlive the program;
# - with the server hung (SIGSTOP), clock mode still fires on time: the wall clock
#   (libfaketime, an offset read from a file) is set forward after the warning, to a
#   few seconds before the set time, and the request comes in the second it is due;
# - where there is no notification area (xfwm4 alone), the window brought back from the
#   window manager's window list takes the notification back, as a click on it does.
# Usage: test_warning_notification.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"
source "$(dirname -- "${BASH_SOURCE[0]}")/notification_server.sh"

faketime_library=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[[ -r $faketime_library ]] || e2e_fail "libfaketime is missing (Debian package faketime)"

e2e_begin warning_notification "$@"
e2e_start_display
e2e_start_buses
e2e_start_sni_host
e2e_start_notification_server
e2e_start_bus_monitor

# launch_countdown_of_61_seconds MODE: the program, armed by its auto-start five
# seconds in; it warns a second later. Sets pid and window.
launch_countdown_of_61_seconds() {
    e2e_start_program "$E2E_NOCTURO" \
        "$(e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=1 ss=1 "mode=$1")"
    pid=$E2E_PROGRAM_PID
    window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
    e2e_wait_sni_item "$pid" >/dev/null
}

# wait_notify COUNT: waits for the COUNT-th Notify call; prints its arguments.
wait_notify() {
    e2e_wait_state yes 25 0.05 has_calls Notify "$1" ||
        e2e_fail "no Notify call number $1 within 25 s"
    e2e_bus_calls Notify | awk -v n="$1" '/^method call/ { count++ } count == n'
}

# has_calls MEMBER COUNT: the monitor saw at least COUNT calls of MEMBER.
has_calls() {
    (($(e2e_bus_calls "$1" | grep -c '^method call') >= $2))
}

e2e_check "a countdown of 61 s warns once, through the server, with every part of the notification"
launch_countdown_of_61_seconds 0
notify=$(wait_notify 1)
e2e_log "Notify: $(head -n 1 <<<"$notify")"
expected='string "Nocturo"
uint32 0
string "nocturo"
string "Nocturo"
string "Il PC verrà spento tra un minuto."
array [
string "default"
string "Apri"
string "chiudi"
string "Chiudi"
]'
arguments=$(tail -n +2 <<<"$notify" | sed 's/^  //')
[[ $(head -n 11 <<<"$arguments") == "$expected" ]] ||
    e2e_fail "the Notify call's arguments are: $arguments"
[[ $(grep -A1 -x 'string "urgency"' <<<"$arguments" | tail -n 1) == 'variant byte 2' ]] ||
    e2e_fail "the notification is not critical: $arguments"
[[ $(grep -A3 -x 'string "image-data"' <<<"$arguments" | tail -n 2 | tr '\n' ' ') == 'int32 32 int32 32 ' ]] ||
    e2e_fail "the notification has no 32 x 32 picture of the program: $arguments"
[[ $(tail -n 1 <<<"$arguments") == "int32 0" ]] || e2e_fail "the notification expires by itself"
popup=$(e2e_notification_window 10)
e2e_screenshot notification >/dev/null

e2e_check "a click on the notification shows the window again, and the notification is taken back"
e2e_click "$popup" 20 20
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a click on the notification"
e2e_bus_signals ActionInvoked | grep '"default"' >/dev/null ||
    e2e_fail "dunst sent no ActionInvoked default"
e2e_wait_bus_call CloseNotification 5 || e2e_fail "the program did not take the notification back"
# A second warning would start with a question for the server's capabilities, at a
# tick: two ticks of the title later it would have come.
e2e_wait_title_ticks "$window" 2 || e2e_fail "the window's title stopped: '$(e2e_title "$window")'"
! has_calls GetCapabilities 2 || e2e_fail "a second warning came: the program asked the server again"
(($(e2e_bus_calls Notify | grep -c '^method call') == 1)) || e2e_fail "a second warning came"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
e2e_stop_process "$pid"

e2e_check "Chiudi in the server's menu of the notification ends the program without a request"
launch_countdown_of_61_seconds 1
notify=$(wait_notify 2)
grep -qx '  string "Il PC verrà riavviato tra un minuto."' <<<"$notify" ||
    e2e_fail "the restart's warning says: $notify"
popup=$(e2e_notification_window 10)
e2e_click "$popup" 20 20 2
e2e_wait_exit "$pid" 10
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS, not 0"
grep -q 'Chiudi' "$E2E_DUNST_MENU_RECORD" || e2e_fail "dunst's menu offered no Chiudi"
e2e_bus_signals ActionInvoked | grep '"chiudi"' >/dev/null ||
    e2e_fail "dunst sent no ActionInvoked chiudi"
e2e_wait_viewable "$popup" no 5 || e2e_fail "the notification outlived the program"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"

e2e_check "with the server hung, clock mode warns and still fires in the second it is due"
e2e_pause "$E2E_DUNST_PID"
offset_file=$E2E_DIR/faketime-offset
echo "+0" >"$offset_file"
# Set 75 s ahead: armed 5 s in (70 s ahead: a warning is due), warned 15 s in.
set_time=$((${EPOCHREALTIME%[.,]*} + 75))
read -r hours minutes seconds < <(TZ=UTC date -d "@$set_time" '+%-H %-M %-S')
e2e_install_program "$E2E_NOCTURO" \
    "$(e2e_ini Countdown=0 AutoCountdown=1 "HH=$hours" "mm=$minutes" "ss=$seconds" mode=0)"
E2E_PROGRAM_ENV=(LD_PRELOAD="$faketime_library" FAKETIME_TIMESTAMP_FILE="$offset_file"
                 FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 TZ=UTC)
e2e_launch_program
E2E_PROGRAM_ENV=()
pid=$E2E_PROGRAM_PID
e2e_wait_state yes 30 0.05 has_calls GetCapabilities 3 ||
    e2e_fail "no warning reached the hung server within 30 s"
# 57 s forward: the set time is about 3 s away.
jump=57
echo "+$jump" >"$offset_file"
e2e_wait_fake_calls 1 20 || e2e_fail "no request reached the login manager"
read -r _ _ _ request_ms <<<"$(e2e_fake_calls | tail -n 1)"
due_ms=$(((set_time - jump) * 1000))
e2e_log "request $((request_ms - due_ms)) ms after the set time (on the program's clock)"
((request_ms >= due_ms)) || e2e_fail "fired $((due_ms - request_ms)) ms early"
((request_ms <= due_ms + 1500)) || e2e_fail "fired $((request_ms - due_ms)) ms late"
e2e_stop_process "$pid"
rm -f -- "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"

e2e_check "window-list mode: the window brought back from the window list takes the notification back"
e2e_resume "$E2E_DUNST_PID"
e2e_stop_sni_host
e2e_start_xfwm4
e2e_wait_state yes 10 0.05 eval 'xprop -root _NET_SUPPORTED | grep -q _NET_CLIENT_LIST' ||
    e2e_fail "xfwm4 does not announce its window list"
notifies=$(e2e_bus_calls Notify | grep -c '^method call')
closes=$(e2e_bus_calls CloseNotification | grep -c '^method call' || true)
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=1 ss=1 mode=0)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
e2e_wait_window_state "$window" Iconic 15 || e2e_fail "the auto-start did not minimise the window"
wait_notify $((notifies + 1)) >/dev/null
# What a window list does: it asks the window manager to activate the window.
xdotool windowactivate "$window" 2>/dev/null || true
e2e_wait_window_state "$window" Normal 5 || e2e_fail "the window stayed $(e2e_window_state "$window")"
e2e_wait_state yes 5 0.05 has_calls CloseNotification $((closes + 1)) ||
    e2e_fail "the program did not take the notification back"
e2e_stop_process "$pid"
