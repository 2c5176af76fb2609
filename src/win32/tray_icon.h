#pragma once
// TrayIcon1: the notification-area icon, kept by Shell_NotifyIconA through one record
// for its whole life, with a hidden window of its own (class "TTrayIcon") that
// receives the shell's notifications and opens the icon's menu.

#include <windows.h>

#include <shellapi.h>

#include <functional>

namespace nocturo::win32 {

// Shell_NotifyIconA or a test's stand-in for it.
using ShellNotifyIcon = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAA data);

// The record's length in the shell's version-5 layout of a 32-bit build (tip of 128
// characters). A 64-bit shell knows no record of this length and reads the leading
// version-1 fields, which hold everything the icon sets.
inline constexpr DWORD kTrayRecordSize = 488;
inline constexpr UINT kTrayCallbackMessage = WM_USER + 1;
// The menu's items: "&Apri" and "&Chiudi".
inline constexpr UINT kOpenCommand = 201;
inline constexpr UINT kCloseCommand = 202;

class TrayIcon {
public:
    struct Events {
        std::function<void()> restore;          // a double click of any mouse button
        std::function<void(UINT command)> menu; // an item of the menu was chosen
        std::function<HWND()> activeForm;       // the form to bring forward, or none
    };

    // Adds the icon showing `icon`. Throws the form's read error when the shell refuses.
    TrayIcon(HINSTANCE instance, ShellNotifyIcon shell, HICON icon, Events events);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    // Removes the icon.
    ~TrayIcon();

    void setIcon(HICON icon);
    [[nodiscard]] HWND window() const { return window_; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onShellNotification(UINT mouseMessage);
    void showMenu();

    ShellNotifyIcon shell_;
    Events events_;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    NOTIFYICONDATAA record_{};
    // Explorer broadcasts it when it starts again; its new taskbar knows no icon.
    UINT taskbarCreated_ = 0;
};

} // namespace nocturo::win32
