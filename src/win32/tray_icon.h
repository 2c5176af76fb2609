#pragma once
// TrayIcon1: the notification-area icon, kept by Shell_NotifyIconA through one record
// for its whole life, with a hidden window of its own (class "TTrayIcon") that
// receives the shell's notifications and opens the icon's menu. The balloon of the
// warning before the firing goes through Shell_NotifyIconW instead, so that its
// accented letters come out right whatever the system's ANSI code page.

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>

namespace nocturo::win32 {

// Shell_NotifyIconA or a test's stand-in for it.
using ShellNotifyIcon = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAA data);
// Shell_NotifyIconW or a test's stand-in for it: the balloon's record only.
using ShellNotifyIconWide = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);

// The record's length in the shell's version-5 layout (tip of 128 characters): 488
// bytes in a 32-bit build, 504 in a 64-bit one, whose handles are twice as wide.
inline constexpr DWORD kTrayRecordSize = NOTIFYICONDATAA_V2_SIZE;
static_assert(sizeof(void*) != 4 || kTrayRecordSize == 488);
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
        std::function<void()> balloonClicked;   // a click on the balloon
    };

    // Adds the icon showing `icon`. Throws the form's read error when the shell refuses.
    TrayIcon(HINSTANCE instance, ShellNotifyIcon shell, ShellNotifyIconWide wideShell, HICON icon,
             Events events);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    // Removes the icon.
    ~TrayIcon();

    void setIcon(HICON icon);
    // The balloon at the icon, with the warning sign; hiding takes it back.
    void showBalloon(const std::wstring& title, const std::wstring& text);
    void hideBalloon();
    [[nodiscard]] HWND window() const { return window_; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onShellNotification(UINT mouseMessage);
    void showMenu();

    void sendBalloon(const std::wstring& title, const std::wstring& text);

    ShellNotifyIcon shell_;
    ShellNotifyIconWide wideShell_;
    Events events_;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    NOTIFYICONDATAA record_{};
    // Explorer broadcasts it when it starts again; its new taskbar knows no icon.
    UINT taskbarCreated_ = 0;
    bool balloonShown_ = false;
};

} // namespace nocturo::win32
