#include "application.h"

#include "errors.h"
#include "running_instance.h"
#include "text.h"
#include "window_class.h"

namespace nocturo::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TApplication";

} // namespace

int startShowState()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

Application::Application(HINSTANCE instance, Win32Services services)
    : instance_(instance), services_(std::move(services))
{
    registerClassOnce(instance_, kClassName, &Application::windowProcedure,
                      LoadIconW(instance_, L"MAINICON"));
    // Zero size, in the middle of the screen: only its taskbar entry shows.
    window_ = CreateWindowExW(0, kClassName, L"Nocturo",
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                              0, 0, nullptr, nullptr, instance_, this);
}

Application::~Application()
{
    // The main window and all its components go first, the tray icon with them.
    mainWindow_.reset();
    if (window_) {
        detachWindowObject(window_);
        DestroyWindow(window_);
    }
}

bool Application::createMainWindow(int showState)
{
    try {
        mainWindow_ = std::make_unique<MainWindow>(instance_, window_, services_);
    } catch (const Exception& error) {
        showError(error.what());
        return false;
    }
    mainWindow_->create();
    mainWindow_->showCentred();
    mainWindow_->applyStartShowState(showState);
    return true;
}

int Application::run()
{
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, the arrow keys between the mode buttons and Space as on a dialog.
        HWND form = mainWindow_ ? mainWindow_->handle() : nullptr;
        if (form && IsDialogMessageW(form, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

void Application::showError(const std::string& message) const
{
    if (mainWindow_)
        mainWindow_->showError(errorDisplayText(message));
    else
        services_.errorBox(window_, widen(errorDisplayText(message)), MB_ICONSTOP);
}

LRESULT CALLBACK Application::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam)
{
    auto* application = windowObject<Application>(window, message, lParam);
    if (!application || application->window_ != window)
        return DefWindowProcW(window, message, wParam, lParam);
    try {
        return application->handleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        application->showError(error.what());
        return 0;
    }
}

LRESULT Application::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    MainWindow* form = mainWindow_.get();
    if (message == showYourselfMessage()) {
        // A later start with the same settings file: shown as "&Apri" shows it.
        if (form == nullptr || form->handle() == nullptr)
            return 0;
        form->open();
        return kShownAnswer;
    }
    switch (message) {
    case WM_SYSCOMMAND:
        if (form && form->handle()) {
            // The tray icon watches first and never swallows the command.
            form->watchApplicationCommand(wParam);
            const WPARAM command = wParam & 0xFFF0;
            if (command == SC_MINIMIZE || command == SC_RESTORE) {
                form->applicationCommand(wParam);
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        // "Close" of the taskbar entry closes the main window, which ends the program.
        if (form && form->handle())
            form->closeForm();
        return 0;
    case WM_ACTIVATE:
        // Activated by its taskbar entry: the visible form takes the activation.
        if (LOWORD(wParam) != WA_INACTIVE && form && form->handle() &&
            IsWindowVisible(form->handle()) && !IsIconic(window_))
            SetActiveWindow(form->handle());
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace nocturo::win32
