#pragma once
// The application: its own window of zero size titled "Nocturo", which carries the
// taskbar entry and owns the main window, the start-up in its order, the error
// display and the message loop.

#include "main_window.h"

#include <windows.h>

#include <memory>

namespace nocturo::win32 {

class Application {
public:
    Application(HINSTANCE instance, Win32Services services);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    // Builds the main window, runs FormCreate in the error trap, shows the window
    // centred and applies the show state the program was started with. False when the
    // window could not be built: the error has been shown and nothing is left of it.
    bool createMainWindow(int startShowState);
    // The message loop, until the main window closes. Returns 0.
    int run();

    [[nodiscard]] HWND handle() const { return window_; }
    [[nodiscard]] MainWindow* mainWindow() const { return mainWindow_.get(); }

    // The error display: the text with its "." rule, owned by the application window.
    void showError(const std::string& message) const;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
    Win32Services services_;
    HWND window_ = nullptr;
    std::unique_ptr<MainWindow> mainWindow_;
};

// The show state the starter passed in the process's start-up information, or
// SW_SHOWDEFAULT when it passed none.
int startShowState();

} // namespace nocturo::win32
