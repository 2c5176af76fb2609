#!/usr/bin/python3
"""Stand-ins for the desktop portal's inhibition and for
org.freedesktop.PowerManagement's (Xfce's power manager) on the test's own session bus.

It owns org.freedesktop.portal.Desktop and serves org.freedesktop.portal.Inhibit.Inhibit
at /org/freedesktop/portal/desktop: each call makes a request object that belongs to its
sender, whose org.freedesktop.portal.Request.Close ends the inhibition (another
connection's Close is refused, as the real portal does), and so does the sender leaving
the bus. Every event is a line in RECORDFILE, tab-separated:
  inhibit  <window> <flags> <reason> <request path>
  close    <request path>
  gone     <request path>      (the sender left the bus with it still open)
  pm-inhibit    <application> <reason> <cookie>
  pm-uninhibit  <cookie>
  pm-gone       <cookie>       (the sender left the bus with it still held)

With --wrong-once, the first Inhibit of each is answered with an answer of the wrong
kind (a uint32 for the portal's request path, a string for PowerManagement's cookie),
and makes nothing; later ones rightly.

Usage: fake_portal.py RECORDFILE [--wrong-once]   (run by /usr/bin/python3, which has
python3-dbus)
"""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"


WRONG_ONCE = "--wrong-once" in sys.argv[2:]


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

    # No declared answer: each carries its own kind.
    @dbus.service.method("org.freedesktop.portal.Inhibit", in_signature="sua{sv}",
                         sender_keyword="sender")
    def Inhibit(self, window, flags, options, sender=None):
        self.count += 1
        if WRONG_ONCE and self.count == 1:
            record("wrong-inhibit")
            return dbus.UInt32(7)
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


class PowerManagement(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/PowerManagement/Inhibit")
        self.cookies = {}
        self.next_cookie = 41
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged",
                                "org.freedesktop.DBus", "org.freedesktop.DBus",
                                "/org/freedesktop/DBus")

    @dbus.service.method("org.freedesktop.PowerManagement.Inhibit", in_signature="ss",
                         sender_keyword="sender")
    def Inhibit(self, application, reason, sender=None):
        self.next_cookie += 1
        if WRONG_ONCE and self.next_cookie == 42:
            record("pm-wrong-inhibit")
            return dbus.String("wrong")
        self.cookies[self.next_cookie] = sender
        record("pm-inhibit", application, reason, self.next_cookie)
        return dbus.UInt32(self.next_cookie)

    @dbus.service.method("org.freedesktop.PowerManagement.Inhibit", in_signature="u")
    def UnInhibit(self, cookie):
        if self.cookies.pop(int(cookie), None) is None:
            raise dbus.exceptions.DBusException("Invalid cookie")
        record("pm-uninhibit", int(cookie))

    def owner_changed(self, name, old, new):
        if name.startswith(":") and not new:
            for cookie, owner in list(self.cookies.items()):
                if owner == name:
                    del self.cookies[cookie]
                    record("pm-gone", cookie)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    power_management = PowerManagement(bus)
    names = [dbus.service.BusName(BUS_NAME, bus),
             dbus.service.BusName("org.freedesktop.PowerManagement", bus)]
    GLib.MainLoop().run()
    del portal, power_management, names


if __name__ == "__main__":
    main()
