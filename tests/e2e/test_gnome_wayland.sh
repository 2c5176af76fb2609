#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# GNOME Shell's own Wayland session (headless), the program started as the session
# starts it (Xwayland and Wayland both there, the platform its own choice), driven by
# real input through the shell's remote desktop interface. Without the AppIndicator
# extension (GNOME as shipped): the window opens centred in GNOME's frame, Start
# minimises it into the window list, and it comes back from there still armed. With
# the extension switched on: minimising sends the window to the icon, a double click on
# the icon and "Apri" bring it back, and a second start from the dash (its startup ID,
# the only token GNOME 43's launcher hands on) brings a covered window forward; a used
# or malformed token leaves it shown. No power request leaves before its time.
# Usage: test_gnome_wayland.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"
source "$(dirname -- "${BASH_SOURCE[0]}")/wayland_sessions.sh"

e2e_private_tmp "$@"
# E2E_SESSION_XWAYLAND=no (test_gnome_wayland_native.sh): a session without Xwayland,
# where the program runs on Wayland. There the compositor places the window, and a
# minimise it makes never reaches the program: the window stays minimised, and the icon
# and a second start undo it.
E2E_XWAYLAND=${E2E_SESSION_XWAYLAND:-yes}
minimised_to=hidden
[[ $E2E_XWAYLAND == yes ]] || minimised_to=minimised
name=gnome_wayland
[[ $E2E_XWAYLAND == yes ]] || name+=_native
e2e_begin "$name" "$@"
e2e_start_buses
e2e_start_gnome_wayland without
E2E_PROGRAM_PLATFORM=session
e2e_install_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
program_exe=$E2E_PROGRAM_EXE
e2e_launch_program
pid=$E2E_PROGRAM_PID

e2e_check "the window opens active$([[ $E2E_XWAYLAND == no ]] || echo ", centred on the screen, framed by GNOME")"
e2e_wait_session_window "$pid" active 30 || e2e_fail "the window did not come up active: $(e2e_session_window "$pid")"
if [[ $E2E_XWAYLAND == yes ]]; then
    e2e_expect_session_window_centred "$pid"
else
    e2e_log "the window where the compositor put it: $(e2e_session_window "$pid")"
fi
e2e_screenshot started >/dev/null

e2e_check "no notification area: a click on Start minimises the window into the window list"
read -r bx by < <(e2e_session_start_button "$pid")
e2e_session_click "$bx" "$by"
e2e_wait_session_window "$pid" minimised 5 || e2e_fail "Start did not minimise the window: $(e2e_session_window "$pid")"
e2e_wait_session_window "$pid" armed 5 || e2e_fail "the minimised window's title is not the time: $(e2e_session_window "$pid")"

e2e_check "activated from the window list, the window comes back, still armed"
e2e_session_activate "$pid"
e2e_wait_session_window "$pid" active 5 || e2e_fail "the window did not come back: $(e2e_session_window "$pid")"
e2e_wait_session_window "$pid" armed 3 || e2e_fail "the schedule stopped: $(e2e_session_window "$pid")"

e2e_check "the extension switched on: the icon comes, Super+H sends the window to it"
e2e_gnome_tray_extension enable
item=$(e2e_wait_sni_item "$pid" 15)
read -r ix iy < <(e2e_session_icon_centre)
e2e_session_minimise_key
e2e_wait_session_window "$pid" "$minimised_to" 5 || e2e_fail "Super+H left the window $(e2e_session_window "$pid")"

e2e_check "a double click on the icon brings the window back"
# The extension tells a double click by the time between the clicks, which the load of
# a busy machine can stretch: then it saw two single clicks (its menu opened and closed),
# and the double click is made again.
for attempt in 1 2 3; do
    /usr/bin/python3 "$E2E_SESSIONS_DIR/gnome_input.py" move "$ix" "$iy" sleep 0.2 dclick
    ! e2e_wait_session_window "$pid" active 3 || break
    e2e_log "double click $attempt on the icon: the window is $(e2e_session_window "$pid")"
    e2e_gnome_eval 'Main.panel.menuManager.activeMenu ? Main.panel.menuManager.activeMenu.close() : 0' >/dev/null
done
e2e_session_window_is "$pid" active || e2e_fail "the double click left the window $(e2e_session_window "$pid")"
# The extension opens the icon's menu with the first click: closed, it takes no key.
e2e_gnome_eval 'Main.panel.menuManager.activeMenu ? Main.panel.menuManager.activeMenu.close() : 0' >/dev/null

e2e_session_way_back_steps "$pid" "$item" "$program_exe" "$minimised_to"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
