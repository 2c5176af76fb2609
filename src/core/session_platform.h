#pragma once
// Which of Qt's window systems the program asks for, from the session it starts in.
// GNOME's and Plasma's Wayland sessions offer Xwayland: through it the desktop places
// and frames the window and tells the program of a minimise, which xdg-shell never
// does. Elsewhere Qt's own choice holds, and always where the user named one.

#include <string>
#include <string_view>

namespace nocturo {

struct SessionEnvironment {
    std::string_view qtPlatform;     // QT_QPA_PLATFORM
    std::string_view sessionType;    // XDG_SESSION_TYPE
    std::string_view currentDesktop; // XDG_CURRENT_DESKTOP, a list split by ':'
    std::string_view x11Display;     // DISPLAY
};

// "xcb", or empty for Qt's own choice.
std::string platformForSession(const SessionEnvironment& session);

} // namespace nocturo
