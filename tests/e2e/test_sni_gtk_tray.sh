#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The way back on a second StatusNotifierItem host that behaves unlike xfce's:
# gtk-sni-tray (a GTK bar) with status-notifier-watcher. Its watcher takes its bus name
# before it serves its object, so the registration Qt sends the moment a restarted
# watcher appears is refused; the bar draws the item's exported menu itself
# (libdbusmenu-gtk) and never asks the program for one. On it as well: the item
# registers, and again each time the host restarted while the window is hidden; a left click
# (Activate) brings the window back, centred; the right button shows the host's menu,
# whose access letters choose "Apri" and "Chiudi"; "Chiudi" ends the program with status
# 0 and no power request.
# Usage: test_sni_gtk_tray.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin sni_gtk_tray "$@"
e2e_start_display
e2e_start_buses
e2e_start_bus_monitor
e2e_start_sni_gtk_tray
e2e_start_autostarting_program
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")

e2e_check "the icon is registered with the watcher and drawn by the bar, its menu exported"
item=$(e2e_wait_sni_item "$pid")
e2e_log "item: $item"
menu=$(e2e_expect_sni_menu "$item")
e2e_log "menu: $(tr '\n' ';' <<<"$menu")"
e2e_sni_icon_centre 10 >/dev/null

e2e_check "the auto-start hides the window"
e2e_wait_viewable "$window" no 15 || e2e_fail "the auto-start did not hide the window"

# Whether Qt's call comes before the new watcher serves its object is a race: a few
# restarts make a lost item likely to show.
for restart in 1 2 3; do
    e2e_check "the host ended and started again while the window is hidden ($restart): the new watcher lists the item, the new bar draws it"
    e2e_stop_sni_host
    e2e_start_sni_gtk_tray
    item=$(e2e_wait_sni_item "$pid" 10)
    e2e_log "registered again: $item"
    read -r icon_x icon_y < <(e2e_sni_icon_centre 10)
done
e2e_log "icon drawn by the new bar at $icon_x,$icon_y"
e2e_screenshot hidden_icon_in_new_bar >/dev/null
! e2e_is_viewable "$window" || e2e_fail "the window showed up when the host restarted"

e2e_check "a left click on the icon (the host calls Activate) shows the window again, centred"
xdotool mousemove "$icon_x" "$icon_y" click 1
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a click on the icon"
e2e_expect_centred_window "$window"
[[ $(e2e_sni_item_calls "$item") == Activate ]] ||
    e2e_fail "the host called '$(e2e_sni_item_calls "$item" | tr '\n' ' ')' on the item, not Activate"
e2e_screenshot restored >/dev/null

e2e_check "the right button shows the host's own menu (no ContextMenu call); its 'a' chooses Apri"
apri=$(awk '$2 == "_Apri" { print $1 }' <<<"$menu")
chiudi=$(awk '$2 == "_Chiudi" { print $1 }' <<<"$menu")
e2e_sni_host_menu "$icon_x" "$icon_y"
e2e_screenshot host_menu >/dev/null
xdotool key a
e2e_wait_state yes 5 0.05 e2e_sni_menu_event_sent "$item" "$apri clicked" ||
    e2e_fail "'a' in the host's menu did not choose Apri; the menu got: $(e2e_sni_menu_events "$item" | tr '\n' ';')"
[[ $(e2e_sni_item_calls "$item") == Activate ]] ||
    e2e_fail "the host called '$(e2e_sni_item_calls "$item" | tr '\n' ' ')' on the item after the first Activate"
e2e_is_running "$pid" || e2e_fail "Apri ended the program"
e2e_wait_viewable "$window" yes || e2e_fail "the window is not shown after Apri"

e2e_check "'c' in the host's menu chooses Chiudi: the program ends with status 0"
e2e_sni_host_menu "$icon_x" "$icon_y"
xdotool key c
e2e_wait_exit "$pid" 10
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS, not 0"
e2e_sni_menu_event_sent "$item" "$chiudi clicked" ||
    e2e_fail "the program ended, but not through Chiudi: $(e2e_sni_menu_events "$item" | tr '\n' ';')"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
