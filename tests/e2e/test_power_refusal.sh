#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# What the user sees when the login manager says no. Start asks CanPowerOff/CanReboot;
# an answer other than "yes" is told at once in a box with the warning icon, and the
# schedule runs all the same. When the request itself is refused at the firing, the window comes back
# with its caption "Shutdown" and the box gives the login manager's own words; there is
# exactly one request. Where the login manager says yes, no box ever shows and the
# window stays hidden.
# Usage: test_power_refusal.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin power_refusal "$@"
e2e_start_display
e2e_start_tray_host
e2e_start_buses

# answers LINE...: what the fake login manager answers from now on.
answers() {
    printf '%s\n' "$@" >"$E2E_DIR/logind-answers"
}

# start_countdown MODE: the program with a 4 s countdown for power action MODE, Start
# pressed; sets pid, window and calls_before.
start_countdown() {
    calls_before=$(e2e_fake_calls | wc -l)
    e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=0 mm=0 ss=4 "mode=$1")"
    pid=$E2E_PROGRAM_PID
    window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
    e2e_click_start "$window"
    e2e_wait_viewable "$window" no || e2e_fail "Start did not hide the window"
}

# expect_one_request METHOD: exactly one request, METHOD, reached the login manager,
# and two more ticks bring no second one.
expect_one_request() {
    e2e_wait_fake_calls $((calls_before + 1)) 20 || e2e_fail "no request reached the login manager"
    sleep 2.5
    local new_calls
    new_calls=$(e2e_fake_calls | tail -n +$((calls_before + 1)))
    (($(wc -l <<<"$new_calls") == 1)) || e2e_fail "more than one request: $new_calls"
    [[ $new_calls == "$1 false "* ]] || e2e_fail "the login manager got '$new_calls', not '$1 false'"
}

# close_box BOX: OK, and the box goes.
close_box() {
    e2e_press_key "$1" Return
    e2e_wait_viewable "$1" no 5 || e2e_fail "the error box stays after OK"
}

# box_icon BOX: "warning" (the yellow triangle) or "error" (the red disc), told by the
# colours in the box's top left corner, where the icon is; "unknown" for neither.
box_icon() {
    import -window "$1" -crop 60x60+0+0 +repage -depth 8 txt:- | awk '
        NR > 1 { split(substr($2, 2), c, ","); r = c[1]; g = c[2]; b = c[3] + 0
                 if (r > 200 && g > 180 && b < 100) yellow++
                 else if (r > 150 && g < 90 && b < 90) red++ }
        END { print (yellow > 100 && !red) ? "warning" : (red > 100 && !yellow) ? "error" : "unknown" }'
}

silent_text="il gestore degli accessi (systemd-logind) non risponde"

# logind_asked METHOD: the time (CLOCK_REALTIME ms) the bus carried the first call of
# METHOD to the login manager; false before it did.
logind_asked() {
    awk -v member="member=$1" '
        /^method call / && $NF == member && index($0, "destination=org.freedesktop.login1 ") {
            t = $3; sub(/^time=/, "", t); printf "%.0f\n", t * 1000; found = 1; exit
        }
        END { exit !found }' "$E2E_SYSTEM_BUS_RECORD"
}

# logind_answered METHOD: the bus carried the login manager's answer to the first call
# of METHOD.
logind_answered() {
    awk -v member="member=$1" '
        function field(name,   i) {
            for (i = 1; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2)
            return ""
        }
        /^method call / && caller == "" && $NF == member && index($0, "destination=org.freedesktop.login1 ") {
            caller = field("sender"); serial = field("serial"); next
        }
        /^(method return|error) / && caller != "" && field("destination") == caller &&
            field("reply_serial") == serial { found = 1; exit }
        END { exit !found }' "$E2E_SYSTEM_BUS_RECORD"
}

e2e_check "switch off, 'challenge' at Start and the request refused: two boxes, the window back"
answers "CanPowerOff challenge" \
    "PowerOff error org.freedesktop.login1.InteractiveAuthorizationRequired|Interactive authentication required."
start_countdown 0
box=$(e2e_wait_window "$E2E_ERROR_BOX_TITLE" "$pid" 10)
e2e_expect_error_box_text "$box" \
    "Attenzione: il sistema potrebbe rifiutare lo spegnimento del PC (serve la password di un amministratore)."
e2e_log "screenshot: $(e2e_screenshot start_warning)"
[[ $(box_icon "$box") == warning ]] || e2e_fail "the warning at Start has the $(box_icon "$box") icon"
! e2e_is_viewable "$window" || e2e_fail "the warning at Start brought the window back"
close_box "$box"
expect_one_request PowerOff
box=$(e2e_wait_window "$E2E_ERROR_BOX_TITLE" "$pid" 10)
e2e_expect_error_box_text "$box" \
    "Lo spegnimento del PC non è riuscito: Interactive authentication required."
[[ $(box_icon "$box") == error ]] || e2e_fail "the failed request's box has the $(box_icon "$box") icon"
e2e_is_viewable "$window" || e2e_fail "the window did not come back after the refused request"
e2e_title_is "$window" Shutdown || e2e_fail "the caption is '$(e2e_title "$window")', not 'Shutdown'"
e2e_log "screenshot: $(e2e_screenshot request_refused)"
close_box "$box"
sleep 1.5
(($(e2e_fake_calls | wc -l) == calls_before + 1)) || e2e_fail "a second request followed the refusal"
e2e_stop_process "$pid"

e2e_check "restart, 'no' at Start, the request accepted: one box at Start, the window stays hidden"
answers "CanPowerOff yes" "CanReboot no"
start_countdown 1
box=$(e2e_wait_window "$E2E_ERROR_BOX_TITLE" "$pid" 10)
e2e_expect_error_box_text "$box" \
    "Attenzione: il sistema potrebbe rifiutare il riavvio del PC (non è consentito a questo utente)."
close_box "$box"
expect_one_request Reboot
[[ -z $(e2e_visible_windows "$pid" "$E2E_ERROR_BOX_TITLE") ]] || e2e_fail "a box came after the accepted request"
! e2e_is_viewable "$window" || e2e_fail "the window came back after the accepted request"
e2e_stop_process "$pid"

e2e_check "the login manager frozen after Start's 'yes': no box at Start; 25 s after the firing the window comes back"
answers
e2e_start_bus_monitor system
start_countdown 0
# Frozen only once its "yes" to Start's question is on its way to the program.
e2e_wait_state yes 5 0.02 logind_answered CanPowerOff ||
    e2e_fail "Start's question got no answer: $(grep -c . "$E2E_SYSTEM_BUS_RECORD") lines on the system bus"
kill -STOP "$FAKE_LOGIND_PID"
e2e_wait_state yes 10 0.05 eval 'logind_asked PowerOff >/dev/null' || e2e_fail "no request was made at the firing"
box=$(e2e_wait_window "$E2E_ERROR_BOX_TITLE" "$pid" 40)
box_ms=$(e2e_now_ms)
request_ms=$(logind_asked PowerOff)
e2e_log "the window came back $((box_ms - request_ms)) ms after the request"
((box_ms - request_ms >= 24800 && box_ms - request_ms <= 28000)) ||
    e2e_fail "the box came $((box_ms - request_ms)) ms after the request, not 25 s"
e2e_expect_error_box_text "$box" "Lo spegnimento del PC non è riuscito: $silent_text."
(($(e2e_visible_windows "$pid" "$E2E_ERROR_BOX_TITLE" | wc -l) == 1)) || e2e_fail "a box came at Start as well"
e2e_is_viewable "$window" || e2e_fail "the window did not come back"
kill -CONT "$FAKE_LOGIND_PID"
close_box "$box"
expect_one_request PowerOff
e2e_stop_process "$pid"

e2e_check "the login manager says yes and takes the request: no box, the window stays hidden"
answers
start_countdown 0
expect_one_request PowerOff
sleep 0.5
[[ -z $(e2e_visible_windows "$pid" "$E2E_ERROR_BOX_TITLE") ]] || e2e_fail "a box came although the system said yes"
! e2e_is_viewable "$window" || e2e_fail "the window came back although the request was taken"
e2e_is_running "$pid" || e2e_fail "the program ended by itself"
