#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# On a StatusNotifierItem host (the notification area of KDE, GNOME with AppIndicator
# support, Xfce: here xfce4-panel's Status Tray) the icon is the way back too. The
# protocol has no double click: the host's activation, the user's click on the icon,
# brings the hidden window back. The host draws the icon's menu itself from the
# exported "&Apri"/"&Chiudi"; a host that asks the program for the menu gets it as
# well; "Chiudi" ends the program with status 0 and no power request.
# Usage: test_sni_restore_and_close.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin sni_restore_and_close "$@"
e2e_start_display
e2e_start_buses
e2e_start_sni_host
e2e_start_autostarting_program
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")

e2e_check "the icon is registered with the host's watcher"
item=$(e2e_wait_sni_item "$pid")
e2e_log "item: $item/StatusNotifierItem"

e2e_check "the item offers the clock in each size drawn for it, 16 to 48 pixels, for the host to pick"
sizes=$(e2e_sni_icon_sizes "$item" | tr '\n' ' ')
[[ $sizes == "16x16:1024 22x22:1936 24x24:2304 32x32:4096 48x48:9216 " ]] ||
    e2e_fail "the item offers the pictures '$sizes'"

e2e_check "the exported menu holds Apri and Chiudi, in this order, with their access letters"
menu=$(e2e_expect_sni_menu "$item")
e2e_log "menu: $(tr '\n' ';' <<<"$menu")"

e2e_check "the auto-start hides the window; the icon stays in the panel"
e2e_wait_viewable "$window" no 15 || e2e_fail "the auto-start did not hide the window"
read -r icon_x icon_y < <(e2e_sni_icon_centre 10)
e2e_log "icon drawn by the panel at $icon_x,$icon_y"
e2e_screenshot hidden_icon_in_panel >/dev/null

e2e_check "a left click on the icon in the panel shows the window again, at its place"
xdotool mousemove "$icon_x" "$icon_y" click 1
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a click on the icon"
e2e_expect_centred_window "$window"
e2e_screenshot restored >/dev/null

e2e_check "a host that asks for the menu (ContextMenu) gets the program's own menu"
before=$(e2e_visible_windows "$pid" | sort)
xdotool mousemove 600 600
e2e_sni_call "$item" ContextMenu 600 600
deadline=$(e2e_deadline 5)
until [[ -n $(comm -13 <(echo "$before") <(e2e_visible_windows "$pid" | sort)) ]]; do
    e2e_before "$deadline" || e2e_fail "ContextMenu opened no menu"
    sleep 0.02
done
e2e_screenshot program_menu >/dev/null
xdotool key Escape
deadline=$(e2e_deadline 5)
until [[ -z $(comm -13 <(echo "$before") <(e2e_visible_windows "$pid" | sort)) ]]; do
    e2e_before "$deadline" || e2e_fail "Escape did not close the program's menu"
    sleep 0.02
done

e2e_check "the right button on the icon shows the host's menu of the item, and Chiudi ends the program with status 0"
e2e_sni_host_menu "$icon_x" "$icon_y"
e2e_screenshot host_menu >/dev/null
xdotool key --delay 80 Down Down Return
e2e_wait_exit "$pid" 10
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS, not 0"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
