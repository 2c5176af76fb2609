#!/usr/bin/python3
"""A stand-in for the desktop portal's inhibition on the test's own session bus.

It owns org.freedesktop.portal.Desktop and serves org.freedesktop.portal.Inhibit.Inhibit
at /org/freedesktop/portal/desktop: each call makes a request object that belongs to its
sender, whose org.freedesktop.portal.Request.Close ends the inhibition (another
connection's Close is refused, as the real portal does), and so does the sender leaving
the bus. Every event is a line in RECORDFILE, tab-separated:
  inhibit  <window> <flags> <reason> <request path>
  close    <request path>
  gone     <request path>      (the sender left the bus with it still open)

Usage: fake_portal.py RECORDFILE   (run by /usr/bin/python3, which has python3-dbus)
"""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"


def record(*fields):
    with open(sys.argv[1], "a", encoding="utf-8") as out:
        out.write("\t".join(str(field) for field in fields) + "\n")


class Request(dbus.service.Object):
    def __init__(self, bus, path, owner):
        super().__init__(bus, path)
        self.path = path
        self.owner = owner
        self.open = True

    @dbus.service.method("org.freedesktop.portal.Request", sender_keyword="sender")
    def Close(self, sender=None):
        if sender != self.owner:
            raise dbus.exceptions.DBusException(
                "Object does not exist", name="org.freedesktop.DBus.Error.UnknownObject")
        self.end("close")

    def end(self, how):
        if self.open:
            self.open = False
            record(how, self.path)
            self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.count = 0
        self.requests = []
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged",
                                "org.freedesktop.DBus", "org.freedesktop.DBus",
                                "/org/freedesktop/DBus")

    @dbus.service.method("org.freedesktop.portal.Inhibit", in_signature="sua{sv}",
                         out_signature="o", sender_keyword="sender")
    def Inhibit(self, window, flags, options, sender=None):
        self.count += 1
        token = options.get("handle_token", "t%d" % self.count)
        name = sender[1:].replace(".", "_")
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (name, token)
        request = Request(self.bus, path, sender)
        self.requests.append(request)
        record("inhibit", window, int(flags), options.get("reason", ""), path)
        return dbus.ObjectPath(path)

    def owner_changed(self, name, old, new):
        if name.startswith(":") and not new:
            for request in self.requests:
                if request.owner == name:
                    request.end("gone")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    name = dbus.service.BusName(BUS_NAME, bus)
    GLib.MainLoop().run()
    del portal, name


if __name__ == "__main__":
    main()
