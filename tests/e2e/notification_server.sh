# shellcheck shell=bash
# A real desktop notification server for the end-to-end tests and benches: dunst on
# the test's display and private session bus (sourced after harness.sh).
#
# Its configuration: a left click on a notification invokes its default action and
# closes it, as desktop servers do; the middle button opens dunst's menu of the
# notification's actions, which dunst hands to a "dmenu" command: here a script that
# keeps what it was offered (E2E_DUNST_MENU_RECORD) and picks the action "Chiudi".

# e2e_start_notification_server: dunst, ready when it owns org.freedesktop.Notifications.
# Sets E2E_DUNST_PID.
e2e_start_notification_server() {
    local config=$E2E_DIR/dunst-config picker=$E2E_DIR/dunst-menu-picker
    E2E_DUNST_MENU_RECORD=$E2E_DIR/dunst-menu
    mkdir -p -- "$config/dunst"
    cat >"$picker" <<SH
#!/bin/sh
cat >"$E2E_DUNST_MENU_RECORD"
grep -m 1 'Chiudi' "$E2E_DUNST_MENU_RECORD"
SH
    chmod +x -- "$picker"
    cat >"$config/dunst/dunstrc" <<INI
[global]
    dmenu = $picker
    mouse_left_click = do_action, close_current
    mouse_middle_click = context
INI
    XDG_CONFIG_HOME=$config dunst >>"$E2E_DIR/dunst.log" 2>&1 &
    E2E_DUNST_PID=$!
    E2E_STARTED_PIDS+=("$E2E_DUNST_PID")
    gdbus wait --session --timeout 10 org.freedesktop.Notifications ||
        e2e_fail "dunst did not take org.freedesktop.Notifications within 10 s"
}

# e2e_notification_window [SECONDS]: prints the id of dunst's viewable window (named
# "Dunst"; it sets no _NET_WM_PID) once a
# notification shows.
e2e_notification_window() {
    local deadline window
    deadline=$(e2e_deadline "${1:-10}")
    while true; do
        window=$(xdotool search --onlyvisible --name "^Dunst\$" 2>/dev/null | head -n 1)
        [[ -z $window ]] || break
        e2e_before "$deadline" || e2e_fail "dunst showed no notification within ${1:-10} s"
        sleep 0.05
    done
    echo "$window"
}

# e2e_bus_calls MEMBER: the calls of org.freedesktop.Notifications.MEMBER seen by the
# bus monitor (e2e_start_bus_monitor), one block each: the header line, then the
# arguments one a line with their indentation removed.
e2e_bus_calls() {
    awk -v member="member=$1" '
        /^(method call|method return|error|signal) / {
            inside = $0 ~ /interface=org\.freedesktop\.Notifications;/ && $0 ~ (member "$")
            if (inside) print
            next
        }
        inside { sub(/^[[:space:]]+/, ""); gsub(/[[:space:]]+/, " "); print "  " $0 }
    ' "$E2E_BUS_RECORD"
}

# e2e_bus_signals MEMBER: the signals org.freedesktop.Notifications.MEMBER seen so far,
# one a line: the header, then the arguments joined.
e2e_bus_signals() {
    awk -v member="member=$1" '
        /^(method call|method return|error|signal) / {
            if (line != "") print line
            line = ""
            inside = /^signal / && $0 ~ /interface=org\.freedesktop\.Notifications;/ && $0 ~ (member "$")
            if (inside) line = $0
            next
        }
        inside { sub(/^[[:space:]]+/, ""); line = line " | " $0 }
        END { if (line != "") print line }
    ' "$E2E_BUS_RECORD"
}

# e2e_wait_bus_call MEMBER [SECONDS]: waits until the monitor saw such a call.
e2e_wait_bus_call() {
    e2e_wait_state yes "${2:-10}" 0.05 e2e_has_bus_call "$1"
}

e2e_has_bus_call() {
    [[ -n $(e2e_bus_calls "$1") ]]
}

# e2e_bus_time LINE: the time= of a monitor header line, in milliseconds.
e2e_bus_time_ms() {
    sed -n 's/.* time=\([0-9]*\)\.\([0-9]\{3\}\).*/\1\2/p' <<<"$1"
}

# e2e_start_wrong_notification_server: a stand-in (python3-dbus) that owns
# org.freedesktop.Notifications and answers the first GetCapabilities with a uint32, an
# answer of the wrong kind; later ones, and Notify, rightly. Ready when it owns the name.
e2e_start_wrong_notification_server() {
    /usr/bin/python3 - >>"$E2E_DIR/wrong-notification-server.log" 2>&1 <<'PY' &
import dbus, dbus.mainloop.glib, dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    answered = 0

    # No declared kind: each answer carries its own, the first one a uint32.
    @dbus.service.method(NAME)
    def GetCapabilities(self):
        self.answered += 1
        if self.answered == 1:
            return dbus.UInt32(7)
        return dbus.Array(["actions", "body"], signature="s")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        return dbus.UInt32(1)


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
server = Server(bus, "/org/freedesktop/Notifications")
name = dbus.service.BusName(NAME, bus)
GLib.MainLoop().run()
PY
    E2E_STARTED_PIDS+=("$!")
    gdbus wait --session --timeout 10 org.freedesktop.Notifications ||
        e2e_fail "the stand-in notification server did not take its name within 10 s"
}
