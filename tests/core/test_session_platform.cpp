/*
 * Checks how the platform plugin is chosen from four environment values: "xcb" for GNOME or Plasma
 * on Wayland with an X display, and otherwise an empty answer that leaves the choice alone.
 */
#include "session_platform.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct SessionCase {
    // Filled by position: the user's platform, the session type, the desktop list, the X display.
    nocturo::SessionEnvironment session;
    std::string_view platform;
};

TEST(SessionPlatform, TakesXwaylandInGnomeAndPlasmaWaylandSessionsUnlessTheUserChose)
{
    // Desktop entries are separated by colons and matched whole, ignoring case: "ubuntu:GNOME"
    // counts, "GNOMEish:KDEesque" does not.
    const SessionCase cases[] = {
        // GNOME and Plasma on Wayland with Xwayland.
        {{"", "wayland", "GNOME", ":0"}, "xcb"},
        {{"", "wayland", "KDE", ":1"}, "xcb"},
        {{"", "wayland", "ubuntu:GNOME", ":0"}, "xcb"},
        {{"", "wayland", "GNOME-Classic:GNOME", ":0"}, "xcb"},
        {{"", "Wayland", "gnome", ":0"}, "xcb"},
        // The user's choice stands, whichever it is.
        {{"wayland", "wayland", "GNOME", ":0"}, ""},
        {{"xcb", "wayland", "KDE", ":0"}, ""},
        {{"offscreen", "wayland", "KDE", ":0"}, ""},
        // No Xwayland.
        {{"", "wayland", "GNOME", ""}, ""},
        {{"", "wayland", "KDE", ""}, ""},
        // Other Wayland desktops: Qt's choice.
        {{"", "wayland", "sway", ":0"}, ""},
        {{"", "wayland", "Hyprland", ":0"}, ""},
        {{"", "wayland", "XFCE", ":0"}, ""},
        {{"", "wayland", "GNOMEish:KDEesque", ":0"}, ""},
        {{"", "wayland", "", ":0"}, ""},
        // X11, tty or nothing said: Qt's choice.
        {{"", "x11", "GNOME", ":0"}, ""},
        {{"", "x11", "KDE", ":0"}, ""},
        {{"", "tty", "KDE", ":0"}, ""},
        {{"", "", "GNOME", ":0"}, ""},
    };
    // The rows have no names, so the message prints all four inputs to identify a failing one;
    // EXPECT_EQ lets the remaining rows run.
    for (const SessionCase& c : cases)
        EXPECT_EQ(nocturo::platformForSession(c.session), c.platform)
            << "QT_QPA_PLATFORM=" << c.session.qtPlatform
            << " XDG_SESSION_TYPE=" << c.session.sessionType
            << " XDG_CURRENT_DESKTOP=" << c.session.currentDesktop
            << " DISPLAY=" << c.session.x11Display;
}

} // namespace
