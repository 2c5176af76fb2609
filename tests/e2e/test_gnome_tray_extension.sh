#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# GNOME Shell with its AppIndicator extension, the tray most GNOME users add: the item is
# registered once at start and once with the watcher of a restarted shell (no doubled,
# flickering icon);
# the watcher lists one item of the program; five minimise and restore cycles by the
# icon bring the window back with its frame exactly where it was left.
# Usage: test_gnome_tray_extension.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin gnome_tray_extension "$@"
e2e_start_display
e2e_start_buses
e2e_start_gnome_shell with
e2e_start_bus_monitor
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid" 30)
e2e_wait_framed "$window"
item=$(e2e_wait_sni_item "$pid" 15)

# one_item WHEN: the watcher lists exactly one item of the program, and no XEmbed icon
# of it is docked beside.
one_item() {
    local items
    items=$(e2e_sni_items_of "$pid")
    [[ $(wc -l <<<"$items") == 1 && -n $items ]] || e2e_fail "$1: the watcher lists '$items' for the program"
    for docked in $(e2e_visible_windows "$pid"); do
        [[ $(e2e_parent "$docked") == root ]] || e2e_is_managed "$docked" ||
            e2e_fail "$1: an XEmbed icon of the program is docked too"
    done
}

e2e_check "one registration in the first 15 s, one item listed"
e2e_sleep_until $((E2E_PROGRAM_LAUNCH_US / 1000 + 15000))
(($(e2e_registrations) == 1)) || e2e_fail "$(e2e_registrations) registrations in the first 15 s, not 1"
one_item "after the start"
e2e_screenshot started >/dev/null

e2e_check "five minimise and restore cycles by the icon keep the frame where it was"
read -r place < <(e2e_frame_geometry "$window")
e2e_log "frame at $place"
for cycle in 1 2 3 4 5; do
    xdotool windowminimize "$window"
    e2e_wait_viewable "$window" no || e2e_fail "cycle $cycle: the window is still shown after minimising"
    e2e_wait_state no 5 0.05 e2e_in_client_list "$window" ||
        e2e_fail "cycle $cycle: minimised, the window is still in the window list"
    # What the extension sends on a double click of the icon.
    e2e_sni_call "$item" Activate 0 0
    e2e_wait_viewable "$window" yes || e2e_fail "cycle $cycle: the icon did not bring the window back"
    e2e_expect_frame "$window" "$place" "cycle $cycle"
done
e2e_screenshot restored >/dev/null

e2e_check "a shell restart: one registration with the new watcher, one item listed"
restart_ms=$(e2e_now_ms)
e2e_start_gnome_shell with replace
item=$(e2e_wait_sni_item "$pid" 15)
e2e_sleep_until $((restart_ms + 15000))
(($(e2e_registrations_with_last_watcher) == 1)) ||
    e2e_fail "$(e2e_registrations_with_last_watcher) registrations with the new watcher in 15 s, not 1"
one_item "after the restart"
e2e_is_viewable "$window" || e2e_fail "the window left the screen with the shell restart"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
