#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# KDE Plasma starting after the program, as at a slow login: under xfwm4 (a window
# list, no tray) the program starts alone (beside KDE's activity manager); 10 s later
# KDE's watcher (kded6 of Plasma 6, kded5 of Plasma 5), then plasmashell, whose panel
# registers a host within about 90 s.
# Until then Start minimises the window into the window list; once the host is there
# the icon comes, and its activation brings the window back, still armed.
# Usage: test_kde_late_watcher.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin kde_late_watcher "$@"
# Plasma 6 serves the watcher from kded6; Plasma 5's kded5 (still installable beside
# Plasma 6) serves none there.
kded=kded6
command -v "$kded" >/dev/null || kded=kded5
for tool in "$kded" plasmashell; do
    command -v "$tool" >/dev/null || {
        e2e_log "SKIP: $tool is not installed (plasma-workspace, kded6 or kded5, plasma-desktop)"
        exit 77
    }
done
e2e_start_display
e2e_start_buses
e2e_start_xfwm4
e2e_wait_state yes 10 0.05 eval 'xprop -root _NET_SUPPORTED | grep -q _NET_CLIENT_LIST' ||
    e2e_fail "xfwm4 does not announce its window list"
# KDE's activity manager first: kded's configuration updates wait for it.
/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd >>"$E2E_DIR/kactivitymanagerd.log" 2>&1 &
E2E_STARTED_PIDS+=("$!")
gdbus wait --session --timeout 30 org.kde.ActivityManager || e2e_fail "no activity manager"

started_ms=$(e2e_now_ms)
e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=1 mm=0 ss=0 mode=0)"
pid=$E2E_PROGRAM_PID
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$pid" 3)
e2e_wait_framed "$window"

e2e_check "before KDE is there, Start minimises the window into the window list"
e2e_click_start "$window"
e2e_wait_window_state "$window" Iconic || e2e_fail "Start did not minimise the window"

e2e_check "KDE's watcher 10 s after the program, then plasmashell: the icon comes"
e2e_sleep_until $((started_ms + 10000))
$kded >>"$E2E_DIR/$kded.log" 2>&1 &
E2E_STARTED_PIDS+=("$!")
gdbus wait --session --timeout 30 "org.kde.$kded" || e2e_fail "$kded did not come on the bus"
# Outside a Plasma session kded loads the watcher's module when asked (the session
# manager asks it at login).
gdbus call --session --timeout 60 --dest "org.kde.$kded" --object-path /kded \
    --method "org.kde.$kded.loadModule" statusnotifierwatcher >/dev/null ||
    e2e_fail "$kded did not load its StatusNotifierWatcher module"
gdbus wait --session --timeout 10 org.kde.StatusNotifierWatcher || e2e_fail "$kded took no watcher name"
e2e_log "KDE's watcher is on the bus $(($(e2e_now_ms) - started_ms)) ms after the program's start"
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb plasmashell --no-respawn >>"$E2E_DIR/plasmashell.log" 2>&1 &
E2E_STARTED_PIDS+=("$!")
item=$(e2e_wait_sni_item "$pid" 150)
e2e_log "item $item, $(($(e2e_now_ms) - started_ms)) ms after the program's start"

e2e_check "its activation brings the window back, still armed"
e2e_sni_call "$item" Activate 0 0
e2e_wait_window_state "$window" Normal 5 || e2e_fail "the window stayed $(e2e_window_state "$window")"
e2e_wait_viewable "$window" yes || e2e_fail "the window is not on the screen"
e2e_wait_state yes 3 0.05 e2e_title_shows_time "$window" || e2e_fail "not armed any more"

e2e_check "no power request reached the login manager"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "the login manager was called: $(e2e_fake_calls)"
