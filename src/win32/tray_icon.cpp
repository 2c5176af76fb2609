#include "tray_icon.h"

#include "errors.h"
#include "window_class.h"

#include <iterator>

namespace nocturo::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TTrayIcon";

// One number per icon, so that two icons of one window would not mix.
UINT nextIconId()
{
    static UINT lastId = 0;
    return ++lastId;
}

} // namespace

TrayIcon::TrayIcon(HINSTANCE instance, ShellNotifyIcon shell, ShellNotifyIconWide wideShell,
                   HICON icon, Events events)
    : shell_(shell), wideShell_(wideShell), events_(std::move(events))
{
    registerClassOnce(instance, kClassName, &TrayIcon::windowProcedure);
    // A hidden top-level window, not a message-only one: those miss the broadcast
    // "TaskbarCreated".
    window_ =
        CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");

    menu_ = CreatePopupMenu();
    AppendMenuW(menu_, MF_STRING, kOpenCommand, L"&Apri");
    AppendMenuW(menu_, MF_STRING, kCloseCommand, L"&Chiudi");

    record_.cbSize = kTrayRecordSize;
    record_.hWnd = window_;
    record_.uID = nextIconId();
    record_.uFlags = NIF_ICON | NIF_MESSAGE;
    record_.uCallbackMessage = kTrayCallbackMessage;
    record_.hIcon = icon;
    if (!shell_(NIM_ADD, &record_)) {
        DestroyMenu(menu_);
        DestroyWindow(window_);
        throwTrayIconNotAdded();
    }
}

TrayIcon::~TrayIcon()
{
    shell_(NIM_DELETE, &record_);
    DestroyMenu(menu_);
    detachWindowObject(window_);
    DestroyWindow(window_);
}

void TrayIcon::setIcon(HICON icon)
{
    record_.hIcon = icon;
    shell_(NIM_MODIFY, &record_);
}

void TrayIcon::showBalloon(const std::wstring& title, const std::wstring& text)
{
    sendBalloon(title, text);
    balloonShown_ = true;
}

void TrayIcon::hideBalloon()
{
    // An empty text takes the balloon away.
    if (balloonShown_)
        sendBalloon(L"", L"");
    balloonShown_ = false;
}

// A record of its own for the wide call, naming the same icon; only the balloon's
// fields are set, so the icon's picture, message and tip stay as they are.
void TrayIcon::sendBalloon(const std::wstring& title, const std::wstring& text)
{
    NOTIFYICONDATAW balloon{};
    balloon.cbSize = NOTIFYICONDATAW_V2_SIZE;
    balloon.hWnd = record_.hWnd;
    balloon.uID = record_.uID;
    balloon.uFlags = NIF_INFO;
    title.copy(balloon.szInfoTitle, std::size(balloon.szInfoTitle) - 1);
    text.copy(balloon.szInfo, std::size(balloon.szInfo) - 1);
    balloon.dwInfoFlags = NIIF_WARNING;
    wideShell_(NIM_MODIFY, &balloon);
}

LRESULT CALLBACK TrayIcon::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* icon = windowObject<TrayIcon>(window, message, lParam);
    if (icon && icon->window_ == window)
        return icon->handleMessage(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TrayIcon::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kTrayCallbackMessage:
        onShellNotification(LOWORD(lParam));
        return 0;
    case WM_COMMAND:
        events_.menu(LOWORD(wParam));
        return 0;
    case WM_QUERYENDSESSION:
        return 1;
    case WM_ENDSESSION:
        // Only a session that really ends takes the icon; after a cancelled one the
        // icon may be the user's only way back to a hidden window.
        if (wParam)
            shell_(NIM_DELETE, &record_);
        return 0;
    default:
        if (message == taskbarCreated_ && taskbarCreated_ != 0) {
            shell_(NIM_ADD, &record_);
            return 0;
        }
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void TrayIcon::onShellNotification(UINT mouseMessage)
{
    switch (mouseMessage) {
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        events_.restore();
        break;
    case WM_RBUTTONUP:
        showMenu();
        break;
    case NIN_BALLOONUSERCLICK:
        balloonShown_ = false;
        events_.balloonClicked();
        break;
    default:
        break;
    }
}

void TrayIcon::showMenu()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    // The menu closes when the user clicks elsewhere only if the program is in front.
    if (HWND form = events_.activeForm())
        SetForegroundWindow(form);
    TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window_, nullptr);
    // Lets the menu's loop end cleanly when it was closed by a click elsewhere.
    PostMessageW(window_, WM_NULL, 0, 0);
}

} // namespace nocturo::win32
