#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The warning a minute before the firing where the desktop has no notification
# service: in an XEmbed tray (trayer) the program's own icon shows it in the program's
# balloon, on the screen and right beside the icon. A countdown of 61 s, armed by the
# auto-start, warns at its first tick: the program asks the bus for the service (which
# is not there) and the balloon appears at the icon; a click on the balloon shows the
# window again, and the balloon goes away. Without a press on the balloon: "&Apri"
# chosen in the icon's menu shows the window again, and the program takes the balloon
# away. A service that answers with the wrong kind (a number for its list of
# capabilities) counts as none: the balloon shows all the same.
# Usage: test_warning_balloon.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"
source "$(dirname -- "${BASH_SOURCE[0]}")/notification_server.sh"

e2e_begin warning_balloon "$@"
e2e_start_display
e2e_start_tray_host
e2e_start_buses
e2e_start_bus_monitor

# launch_until_the_balloon: the program with a countdown of 61 s saved to start by
# itself; waits until the auto-start has hidden the window and the balloon shows. Sets
# pid, window, icon and balloon.
launch_until_the_balloon() {
    local deadline candidate
    e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=1 HH=0 mm=1 ss=1 mode=0)"
    pid=$E2E_PROGRAM_PID
    window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid")
    e2e_wait_viewable "$window" no 15 || e2e_fail "the auto-start did not hide the window"
    icon=$(e2e_find_tray_icon "$pid")
    deadline=$(e2e_deadline 10)
    balloon=
    while [[ -z $balloon ]]; do
        for candidate in $(e2e_visible_windows "$pid"); do
            [[ $candidate != "$icon" && $candidate != "$window" ]] && balloon=$candidate
        done
        [[ -n $balloon ]] && break
        e2e_before "$deadline" || e2e_fail "no balloon within 10 s of the hiding"
        sleep 0.05
    done
}

e2e_check "the auto-start hides the window, the icon is docked; a second later the balloon appears, the service being absent"
launch_until_the_balloon
read -r x y width height < <(e2e_geometry "$balloon")
read -r icon_x icon_y icon_width icon_height < <(e2e_geometry "$icon")
e2e_log "balloon: window $balloon at $x,$y, $width x $height; icon at $icon_x,$icon_y, $icon_width x $icon_height"
((x >= 0 && y >= 0 && x + width <= E2E_SCREEN_WIDTH && y + height <= E2E_SCREEN_HEIGHT)) ||
    e2e_fail "the balloon lies off the screen"
# The tray is at the bottom: the balloon sits just above the icon, across its middle.
gap=$((icon_y - (y + height)))
((gap >= 0 && gap <= 8)) || e2e_fail "the balloon is $gap px above the icon, not right above it"
icon_middle=$((icon_x + icon_width / 2))
((x <= icon_middle && icon_middle < x + width)) ||
    e2e_fail "the balloon ($x to $((x + width))) does not reach over the icon's middle ($icon_middle)"
grep -q 'member=GetCapabilities' "$E2E_BUS_RECORD" ||
    e2e_fail "the program did not ask for the notification service"
e2e_screenshot balloon >/dev/null

e2e_check "a click on the balloon shows the window again and takes the balloon away"
e2e_click "$balloon" $((width / 2)) $((height / 2))
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back after a click on the balloon"
e2e_wait_viewable "$balloon" no 5 || e2e_fail "the balloon stayed after the click"
e2e_expect_centred_window "$window"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
e2e_stop_process "$pid"

e2e_check "Apri in the icon's menu shows the window again; the program takes the balloon away (a service answering with the wrong kind being there)"
e2e_start_wrong_notification_server
launch_until_the_balloon
(($(grep -c 'member=GetCapabilities' "$E2E_BUS_RECORD") == 2)) ||
    e2e_fail "the program did not ask the service that is there"
# Down: the menu is open, its first item highlighted, and the balloon still up: the
# right button's press on the icon leaves the balloon alone.
e2e_tray_menu_choose "$icon" "$pid" Down
e2e_is_viewable "$balloon" || e2e_fail "the balloon went away as the menu opened"
xdotool key Return
e2e_wait_viewable "$window" yes || e2e_fail "the window did not come back by Apri"
e2e_wait_viewable "$balloon" no 5 || e2e_fail "the balloon stayed up after Apri showed the window"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
