#pragma once
// The program's error classes. Every error the user can meet is one of these;
// the front end traps them around each event and shows them in the error box.

#include <stdexcept>
#include <string>
#include <string_view>

namespace nocturo {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    [[nodiscard]] std::string message() const { return what(); }
};

// A text that is no whole number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A component of the main window could not be set up while the window was built.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// The system refused a resource (the notification-area icon).
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// The settings file could not be written.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// The text the error box shows for a message: a "." is appended when the message
// is not empty and its last character's code is above 46 ('.').
std::string errorDisplayText(std::string_view message);

// "Error reading %s%s%s: %s" as the window builder reports a component it could not set up.
std::string readErrorText(std::string_view component, std::string_view property,
                          std::string_view cause);

// The notification-area icon could not be added while the main window was built:
// the EOutOfResources the icon raises, as the window builder reports it, an
// EReadError "Error reading TrayIcon1.Visible: Cannot Create System Shell
// Notification Icon".
[[noreturn]] void throwTrayIconNotAdded();

} // namespace nocturo
