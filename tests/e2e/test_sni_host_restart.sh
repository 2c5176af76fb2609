#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The item survives its host: when the panel that hosts StatusNotifierItems ends and
# starts again while the window is hidden, the item is registered with the new
# watcher, the new panel shows it, and a click on it still brings the window back.
# Usage: test_sni_host_restart.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin sni_host_restart "$@"
e2e_start_display
e2e_start_buses
e2e_start_sni_host
e2e_start_autostarting_program
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
e2e_wait_sni_item "$pid" >/dev/null
e2e_wait_viewable "$window" no 15 || e2e_fail "the auto-start did not hide the window"

e2e_check "with the panel gone the program keeps running, window hidden"
e2e_stop_sni_host
[[ -z $(e2e_sni_items) ]] || e2e_fail "a watcher still lists items after the panel ended"
sleep 0.5
e2e_is_running "$pid" || e2e_fail "the program ended when the panel went away"
! e2e_is_viewable "$window" || e2e_fail "the window showed up when the panel went away"

e2e_check "a new panel gets the item registered again and shows it"
e2e_start_sni_host
item=$(e2e_wait_sni_item "$pid")
e2e_log "registered again: $item/StatusNotifierItem"
read -r icon_x icon_y < <(e2e_sni_icon_centre 10)
e2e_screenshot icon_in_new_panel >/dev/null

e2e_check "a click on the icon in the new panel shows the window again"
xdotool mousemove "$icon_x" "$icon_y" click 1
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a click on the icon in the new panel"
e2e_screenshot restored >/dev/null

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
