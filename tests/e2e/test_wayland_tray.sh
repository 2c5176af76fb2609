#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# On Wayland (weston, the program on Qt's wayland platform) the window shows, its item
# registers with the StatusNotifierItem host on the session bus (xfce4-panel on an X
# display of its own), the host's activation brings the hidden window back onto the
# compositor's screen, and "Chiudi" of the exported menu ends the program.
# Usage: test_wayland_tray.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin wayland_tray "$@"
e2e_start_display
e2e_start_buses
e2e_start_sni_host
e2e_start_wayland
E2E_PROGRAM_PLATFORM=wayland
e2e_start_autostarting_program
pid=$E2E_PROGRAM_PID

e2e_check "the window shows on the compositor's screen"
e2e_wait_wayland_view '^Nocturo rel\. 1\.3$' yes 15 || e2e_fail "weston shows no window 'Nocturo rel. 1.3'"
[[ -z $(e2e_visible_windows "$pid") ]] || e2e_fail "the program opened X windows"

e2e_check "the item registers with the host"
item=$(e2e_wait_sni_item "$pid")
e2e_log "item: $item/StatusNotifierItem"

e2e_check "the auto-start hides the window"
e2e_wait_wayland_view '^(Nocturo rel\. 1\.3|System Time: .*)$' no 15 ||
    e2e_fail "the window is still on the screen after the auto-start"
e2e_screenshot panel_with_icon >/dev/null

e2e_check "the host's activation (the user's click on the icon) shows the window again"
e2e_sni_call "$item" Activate 0 0
e2e_wait_wayland_view '^System Time: [0-9]' yes 10 ||
    e2e_fail "the window did not come back after Activate; weston shows: $(e2e_wayland_views | tr '\n' ';')"
e2e_log "weston shows: $(e2e_wayland_views | tr '\n' ';')"

e2e_check "Chiudi of the exported menu ends the program with status 0"
menu=$(e2e_sni_menu "$item")
chiudi=$(awk '$2 == "_Chiudi" { print $1 }' <<<"$menu")
[[ -n $chiudi ]] || e2e_fail "the exported menu has no Chiudi: '$menu'"
e2e_sni_menu_click "$item" "$chiudi"
e2e_wait_exit "$pid" 10
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS, not 0"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
