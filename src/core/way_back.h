#pragma once
// How a window that leaves the screen finds its way back, from what the desktop offers.
// A notification area holds the program's icon, which brings the hidden window back. A
// window manager that lists its windows (a taskbar, a dash, an overview, Alt+Tab) brings
// a minimised window back: GNOME as most distributions ship it has no notification area
// but such a list. With neither, a hidden window would be lost for good.

namespace nocturo {

// What the front end sees of the desktop.
struct DesktopReport {
    // A notification area can show the icon (a StatusNotifierItem host or an XEmbed tray).
    bool notificationArea = false;
    // A window manager lists the windows: on X11 one that keeps the EWMH client list, on
    // Wayland the compositor, always.
    bool windowList = false;
};

enum class WayBack {
    // Start and minimising hide the window; the icon brings it back.
    NotificationArea,
    // Start and minimising minimise the window; the window list brings it back.
    WindowList,
    // Nothing would bring a window back: it stays on the screen.
    None,
};

constexpr WayBack wayBackFor(const DesktopReport& desktop)
{
    if (desktop.notificationArea)
        return WayBack::NotificationArea;
    return desktop.windowList ? WayBack::WindowList : WayBack::None;
}

} // namespace nocturo
