/*
 * Picks "xcb" only when a Wayland session of GNOME or Plasma also has an X display and no Qt
 * platform is set; otherwise returns an empty string.
 */
#include "session_platform.h"

#include <algorithm>
#include <cctype>

namespace nocturo {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must match first, because std::equal reads as many characters of b as a has. The
    // casts keep negative char values out of std::tolower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Ubuntu names its GNOME "ubuntu:GNOME"; Plasma is "KDE".
bool namesGnomeOrPlasma(std::string_view desktops)
{
    while (true) {
        const std::size_t colon = desktops.find(':');
        // Without a colon this takes the rest of the list.
        const std::string_view desktop = desktops.substr(0, colon);
        if (equalsIgnoringCase(desktop, "GNOME") || equalsIgnoringCase(desktop, "KDE"))
            return true;
        if (colon == std::string_view::npos)
            return false;
        desktops.remove_prefix(colon + 1);
    }
}

} // namespace

std::string platformForSession(const SessionEnvironment& session)
{
    if (!session.qtPlatform.empty() || !equalsIgnoringCase(session.sessionType, "wayland") ||
        session.x11Display.empty() || !namesGnomeOrPlasma(session.currentDesktop))
        return {};
    return "xcb";
}

} // namespace nocturo
