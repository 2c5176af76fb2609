#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# A StatusNotifierItem host beside an XEmbed tray (gtk-sni-tray with
# status-notifier-watcher, and trayer): the icon is a StatusNotifierItem. When the
# watcher ends for good while the window is hidden, the icon moves to the XEmbed tray
# within the grace, the window stays hidden, and a double click on the docked icon
# brings it back. When a watcher with a host returns, the icon moves back to it.
# Usage: test_sni_watcher_gone.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin sni_watcher_gone "$@"
e2e_start_display
E2E_TRAY_EDGE=top
e2e_start_tray_host
e2e_start_buses
e2e_start_sni_gtk_tray
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
item=$(e2e_wait_sni_item "$pid")
e2e_log "item: $item"
e2e_click_start "$window"
e2e_wait_viewable "$window" no || e2e_fail "the window is still shown after Start"

e2e_check "the watcher ends, the bar stays: the icon docks in the XEmbed tray, the window stays hidden"
e2e_stop_process "${E2E_SNI_HOST_PIDS[0]}"
icon=$(e2e_find_tray_icon "$pid" "" 20)
e2e_log "icon docked: window $icon"
! e2e_is_viewable "$window" || e2e_fail "the window showed up when the watcher left"
e2e_screenshot docked_in_xembed_tray >/dev/null

e2e_check "a double click on the docked icon shows the window again, still armed"
e2e_double_click "$icon"
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a double click on the icon"
e2e_title_shows_time "$window" || e2e_fail "not armed any more"

e2e_check "a watcher with a host returns: the icon is a StatusNotifierItem again, gone from the XEmbed tray"
e2e_stop_sni_host
e2e_start_sni_gtk_tray
item=$(e2e_wait_sni_item "$pid" 10)
e2e_log "registered again: $item"
e2e_wait_viewable "$icon" no || e2e_fail "the XEmbed icon stayed beside the StatusNotifierItem"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
