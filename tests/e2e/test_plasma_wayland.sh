#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Plasma's own Wayland session (KWin's virtual back end, headless), the program started
# as the session starts it (Xwayland and Wayland both there, the platform its own
# choice), driven by real input through KWin's fake input. KWin alone (no tray yet):
# the window opens centred in KWin's frame, a click on Start minimises it into the task
# manager, and it comes back from there still armed. With plasmashell's tray:
# minimising (Meta+PgDown) sends the window to the icon, a click on the icon and "Apri"
# bring it back, and a second start with a launcher's activation token brings a covered
# window forward; a used or malformed token leaves it shown. No power request leaves
# before its time.
# Usage: test_plasma_wayland.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"
source "$(dirname -- "${BASH_SOURCE[0]}")/wayland_sessions.sh"

e2e_private_tmp "$@"
# E2E_SESSION_XWAYLAND=no (test_plasma_wayland_native.sh): a session without Xwayland,
# where the program runs on Wayland. There the compositor places the window, and a
# minimise it makes never reaches the program: the window stays minimised, and the icon
# and a second start undo it.
E2E_XWAYLAND=${E2E_SESSION_XWAYLAND:-yes}
minimised_to=hidden
[[ $E2E_XWAYLAND == yes ]] || minimised_to=minimised
name=plasma_wayland
[[ $E2E_XWAYLAND == yes ]] || name+=_native
e2e_begin "$name" "$@"
e2e_start_buses
e2e_start_kwin_wayland
E2E_PROGRAM_PLATFORM=session
e2e_install_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
program_exe=$E2E_PROGRAM_EXE
e2e_launch_program
pid=$E2E_PROGRAM_PID

e2e_check "the window opens active$([[ $E2E_XWAYLAND == no ]] || echo ", centred on the screen, framed by KWin")"
e2e_wait_session_window "$pid" active 30 || e2e_fail "the window did not come up active: $(e2e_session_window "$pid")"
if [[ $E2E_XWAYLAND == yes ]]; then
    e2e_expect_session_window_centred "$pid"
else
    e2e_log "the window where the compositor put it: $(e2e_session_window "$pid")"
fi
e2e_screenshot started >/dev/null || e2e_log "no screenshot"

e2e_check "no notification area: a click on Start minimises the window into the task manager"
read -r bx by < <(e2e_session_start_button "$pid")
e2e_session_click "$bx" "$by"
e2e_wait_session_window "$pid" minimised 5 || e2e_fail "Start did not minimise the window: $(e2e_session_window "$pid")"
e2e_wait_session_window "$pid" armed 5 || e2e_fail "the minimised window's title is not the time: $(e2e_session_window "$pid")"

e2e_check "activated from the task manager, the window comes back, still armed"
e2e_session_activate "$pid"
e2e_wait_session_window "$pid" active 5 || e2e_fail "the window did not come back: $(e2e_session_window "$pid")"
e2e_wait_session_window "$pid" armed 3 || e2e_fail "the schedule stopped: $(e2e_session_window "$pid")"

e2e_check "plasmashell's tray comes: the icon comes, Meta+PgDown sends the window to it"
e2e_start_plasma
item=$(e2e_wait_sni_item "$pid" 30)
# KWin 6.3's virtual back end here serves no ScreenShot2 ("Configured compositor not
# supported by Platform"): without a picture of the panel the icon is not found, and the
# click on it is stood in for by what plasmashell sends on one.
icon=''
if e2e_screenshot tray >/dev/null 2>&1; then
    icon=$(e2e_session_icon_centre)
else
    e2e_log "KWin takes no screenshot: the icon's click goes over D-Bus"
fi
e2e_session_activate "$pid"
e2e_wait_session_window "$pid" active 5 || e2e_fail "the window is not active: $(e2e_session_window "$pid")"
e2e_session_minimise_key
e2e_wait_session_window "$pid" "$minimised_to" 5 || e2e_fail "Meta+PgDown left the window $(e2e_session_window "$pid")"

e2e_check "a click on the icon brings the window back"
if [[ -n $icon ]]; then
    # shellcheck disable=SC2086 # "X Y"
    e2e_session_click $icon
else
    # plasmashell's click: a token of its own for the item, when it takes one, then Activate.
    gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method org.kde.StatusNotifierItem.ProvideXdgActivationToken \
        "$(/usr/bin/python3 "$E2E_SESSIONS_DIR/kwin_wayland.py" token plasmashell)" >/dev/null 2>&1 ||
        e2e_log "the item takes no activation token"
    e2e_sni_call "$item" Activate 0 0
fi
e2e_wait_session_window "$pid" active 5 || e2e_fail "the click on the icon left the window $(e2e_session_window "$pid")"

e2e_session_way_back_steps "$pid" "$item" "$program_exe" "$minimised_to"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
