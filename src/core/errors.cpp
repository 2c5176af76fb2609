/*
 * Composes error texts and raises the tray icon failure, one exception's message set inside
 * another's.
 */
#include "errors.h"

namespace nocturo {

std::string errorDisplayText(std::string_view message)
{
    std::string text(message);
    // Unsigned, so a last UTF-8 byte above 127 still counts as above 46 where char is signed; "!"
    // (33) gets no stop.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string readErrorText(std::string_view component, std::string_view property,
                          std::string_view cause)
{
    std::string text = "Error reading ";
    text.append(component).append(".").append(property).append(": ").append(cause);
    return text;
}

void throwTrayIconNotAdded()
{
    try {
        throw EOutOfResources("Cannot Create System Shell Notification Icon");
    } catch (const EOutOfResources& error) {
        // Only this EReadError reaches the caller; the caught exception just lends its text.
        throw EReadError(readErrorText("TrayIcon1", "Visible", error.what()));
    }
}

} // namespace nocturo
