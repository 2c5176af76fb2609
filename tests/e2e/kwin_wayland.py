#!/usr/bin/python3
"""What a user and a launcher do in a KWin Wayland session, without a screen:

  kwin_wayland.py input ACTION...  real input through the org_kde_kwin_fake_input protocol;
                                   ACTION: move X Y | click [1|2|3] | key CODE |
                                   combo CODE1 CODE2 | sleep S   (CODE: Linux evdev code)
  kwin_wayland.py token APP_ID     an xdg_activation_v1 token, asked for as a launcher does
                                   (no surface, no serial), printed
  kwin_wayland.py screenshot FILE  the whole workspace through org.kde.KWin.ScreenShot2, as PNG

The Wayland protocol is spoken raw: no Python binding for it is packaged. KWin offers fake
input only to clients it trusts (a desktop entry naming the interface, or
KWIN_WAYLAND_NO_PERMISSION_CHECKS), screenshots only with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS.
"""
import os
import socket
import struct
import subprocess
import sys
import time

BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT


class Wayland:
    def __init__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"]))
        self.next_id = 2
        self.pending = b""
        self.registry = self.new_id()
        self.send(1, 1, struct.pack("<I", self.registry))  # wl_display.get_registry
        self.globals = {}
        self.roundtrip(self.on_global)

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(payload)) << 16) | opcode) + payload)

    def events(self):
        while True:
            while len(self.pending) >= 8:
                obj, size_opcode = struct.unpack("<II", self.pending[:8])
                size = size_opcode >> 16
                if len(self.pending) < size:
                    break
                message, self.pending = self.pending[:size], self.pending[size:]
                if obj == 1 and size_opcode & 0xFFFF == 0:  # wl_display.error
                    raise SystemExit(f"protocol error: {message[8:]!r}")
                yield obj, size_opcode & 0xFFFF, message[8:]
            data = self.sock.recv(65536)
            if not data:
                raise SystemExit("the compositor closed the connection")
            self.pending += data

    def roundtrip(self, handler=None):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        for obj, opcode, body in self.events():
            if obj == callback:
                return
            if handler:
                handler(obj, opcode, body)

    def on_global(self, obj, opcode, body):
        if obj == self.registry and opcode == 0:
            name, length = struct.unpack("<II", body[:8])
            interface = body[8:8 + length - 1].decode()
            version = struct.unpack("<I", body[8 + length + (-length % 4):][:4])[0]
            self.globals[interface] = (name, version)

    def bind(self, interface, version):
        if interface not in self.globals:
            raise SystemExit(f"the compositor offers no {interface} to this client")
        name, offered = self.globals[interface]
        obj = self.new_id()
        self.send(self.registry, 0, struct.pack("<I", name) + string(interface)
                  + struct.pack("<II", min(version, offered), obj))
        return obj


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def fixed(value):
    return struct.pack("<i", round(value * 256))


def fake_input(actions):
    wayland = Wayland()
    device = wayland.bind("org_kde_kwin_fake_input", 4)
    wayland.send(device, 0, string("nocturo e2e") + string("the test's input"))  # authenticate
    wayland.roundtrip()

    def event(opcode, payload):
        wayland.send(device, opcode, payload)
        wayland.roundtrip()

    index = 0
    while index < len(actions):
        action = actions[index]
        index += 1
        if action == "move":  # pointer_motion_absolute
            event(9, fixed(float(actions[index])) + fixed(float(actions[index + 1])))
            index += 2
        elif action == "click":
            button = 1
            if index < len(actions) and actions[index].isdigit():
                button = int(actions[index])
                index += 1
            event(2, struct.pack("<II", BUTTONS[button], 1))
            time.sleep(0.03)
            event(2, struct.pack("<II", BUTTONS[button], 0))
        elif action == "key":
            code = int(actions[index])
            index += 1
            event(10, struct.pack("<II", code, 1))
            event(10, struct.pack("<II", code, 0))
        elif action == "combo":
            first, second = int(actions[index]), int(actions[index + 1])
            index += 2
            for code, pressed in ((first, 1), (second, 1), (second, 0), (first, 0)):
                event(10, struct.pack("<II", code, pressed))
                time.sleep(0.05)
        elif action == "sleep":
            time.sleep(float(actions[index]))
            index += 1
        else:
            raise SystemExit(f"unknown action {action}")
        time.sleep(0.05)


def activation_token(app_id):
    wayland = Wayland()
    activation = wayland.bind("xdg_activation_v1", 1)
    token = wayland.new_id()
    wayland.send(activation, 1, struct.pack("<I", token))  # get_activation_token
    wayland.send(token, 1, string(app_id))  # set_app_id
    wayland.send(token, 3)  # commit
    for obj, opcode, body in wayland.events():
        if obj == token and opcode == 0:  # done
            length = struct.unpack("<I", body[:4])[0]
            print(body[4:4 + length - 1].decode())
            return


def screenshot(path):
    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    handle = fds.append(write_end)
    os.close(write_end)
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
        GLib.Variant("(a{sv}h)", ({"native-resolution": GLib.Variant("b", True)}, handle)),
        GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, fds, None)
    fds = None  # closes our copy of the write end: the read below ends with KWin's
    image = reply.unpack()[0]
    with os.fdopen(read_end, "rb") as pipe:
        data = pipe.read()
    width, height, stride = image["width"], image["height"], image["stride"]
    rows = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
    # QImage's 32-bit formats are BGRA bytes on little-endian machines.
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", path],
                   input=rows, check=True)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "input":
        fake_input(arguments)
    elif command == "token":
        activation_token(arguments[0])
    elif command == "screenshot":
        screenshot(arguments[0])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
