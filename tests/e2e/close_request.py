#!/usr/bin/python3
"""Asks the window manager to close a window: the _NET_CLOSE_WINDOW client message to
the root window, which is what a taskbar's "Close" sends and what the window manager
does for the title bar's close button; the window manager then sends the client its
WM_DELETE_WINDOW. No command-line tool on the test machines sends it (xdotool's
windowkill and windowclose destroy the window instead), hence libX11 through ctypes.

Usage: close_request.py WINDOW   (the window's id, decimal or 0x hex, on $DISPLAY)
"""
import ctypes
import sys

CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
SOURCE_PAGER = 2  # a request on the user's behalf, as a taskbar's


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):  # XEvent: 24 longs, whichever member
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.rsplit("\n\n", 1)[1])
    window = int(sys.argv[1], 0)
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(Event)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("close_request.py: cannot open the display")
    event = Event()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = xlib.XInternAtom(display, b"_NET_CLOSE_WINDOW", 0)
    event.xclient.format = 32
    event.xclient.data[0] = 0  # CurrentTime
    event.xclient.data[1] = SOURCE_PAGER
    sent = xlib.XSendEvent(display, xlib.XDefaultRootWindow(display), 0,
                           SUBSTRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_REDIRECT_MASK,
                           ctypes.byref(event))
    xlib.XSync(display, 0)
    xlib.XCloseDisplay(display)
    if not sent:
        sys.exit("close_request.py: the request could not be sent")


main()
