#!/usr/bin/python3
"""Real input into a GNOME Shell Wayland session through org.gnome.Mutter.RemoteDesktop
(what remote-desktop servers use; no PipeWire stream is needed for relative motion).

Usage: gnome_input.py ACTION...   in order:
  move X Y     the pointer to X, Y: relative motion from the bottom-right corner (the
               top-left one is the hot corner that opens the overview)
  click [1|2|3], dclick, key KEYSYM, combo KEYSYM1 KEYSYM2, sleep S
KEYSYM is hex (0xffeb) or one of the names below. Motion and clicks go in one remote
desktop session: the session ends with this process. SCREEN_W and SCREEN_H give the
screen's size (1280 x 800 unless set).
"""
import os
import sys
import time

from gi.repository import Gio, GLib

BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Super_L": 0xFFEB, "Alt_L": 0xFFE9, "h": 0x68}
SERVICE = "org.gnome.Mutter.RemoteDesktop"


def main():
    width = int(os.environ.get("SCREEN_W", "1280"))
    height = int(os.environ.get("SCREEN_H", "800"))
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(path, interface, method, signature=None, arguments=()):
        parameters = GLib.Variant(signature, arguments) if signature else None
        return bus.call_sync(SERVICE, path, interface, method, parameters, None,
                             Gio.DBusCallFlags.NONE, 10000, None).unpack()

    interface = SERVICE + ".Session"
    session = None

    def start_session():
        nonlocal session
        (session,) = call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession")
        call(session, interface, "Start")

    class SessionGone(Exception):
        pass

    def notify(method, signature, arguments):
        try:
            call(session, interface, method, signature, arguments)
        except GLib.Error as error:
            if "UnknownMethod" in error.message:
                raise SessionGone() from error
            raise

    def whole(step):
        # GNOME Shell 43 now and then closes a remote desktop session on its own (the
        # session's object is gone). A press made in it is released with its device, and
        # a release sent in a new session is refused: the whole step (a motion, a click, a
        # double click, a key) goes again in a new session.
        for _ in range(3):
            try:
                step()
                return
            except SessionGone:
                start_session()
        step()

    start_session()

    def button(code, pressed):
        notify("NotifyPointerButton", "(ib)", (code, pressed))

    def key(keysym, pressed):
        notify("NotifyKeyboardKeysym", "(ub)", (keysym, pressed))

    def keysym(name):
        return int(name, 16) if name.startswith("0x") else KEYSYMS[name]

    def move(x, y):
        notify("NotifyPointerMotionRelative", "(dd)", (5000.0, 5000.0))
        time.sleep(0.05)
        notify("NotifyPointerMotionRelative", "(dd)", (x - width + 1, y - height + 1))

    def clicks(code, count):
        for _ in range(count):
            button(code, True)
            time.sleep(0.03)
            button(code, False)
            time.sleep(0.08)

    def keys(codes):
        for code, pressed in [(code, True) for code in codes] + [(code, False) for code in reversed(codes)]:
            key(code, pressed)
            time.sleep(0.05)

    actions = sys.argv[1:]
    index = 0
    while index < len(actions):
        action = actions[index]
        index += 1
        if action == "move":
            x, y = float(actions[index]), float(actions[index + 1])
            index += 2
            whole(lambda: move(x, y))
        elif action in ("click", "dclick"):
            code = BUTTONS[1]
            if action == "click" and index < len(actions) and actions[index].isdigit():
                code = BUTTONS[int(actions[index])]
                index += 1
            count = 2 if action == "dclick" else 1
            whole(lambda: clicks(code, count))
        elif action == "key":
            code = keysym(actions[index])
            index += 1
            whole(lambda: keys([code]))
        elif action == "combo":
            first, second = keysym(actions[index]), keysym(actions[index + 1])
            index += 2
            whole(lambda: keys([first, second]))
        elif action == "sleep":
            time.sleep(float(actions[index]))
            index += 1
        else:
            raise SystemExit(f"unknown action {action}")
        time.sleep(0.1)
    try:
        call(session, interface, "Stop")
    except GLib.Error:
        pass  # closed by the shell already


if __name__ == "__main__":
    main()
