#pragma once
// What every window class of the program shares: registered once per process, and
// each window tied to the C++ object that created it.

#include <windows.h>

namespace nocturo::win32 {

// Registers the class unless the process already has it (tests build several windows).
void registerClassOnce(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                       HICON icon = nullptr, HICON smallIcon = nullptr);

// The object passed to CreateWindowExW as its creation parameter, stored with the
// window on WM_NCCREATE; null for the messages before it and after detach.
template <class Object> Object* windowObject(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The window outlives its object no longer: later messages go to DefWindowProcW.
inline void detachWindowObject(HWND window)
{
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

// The program's icon at the small-icon size (title bars, the tray at first).
HICON loadSmallIcon(HINSTANCE instance, const wchar_t* name);

// A notification-area icon at the size the shell shows it, the small-icon size at the
// screen's DPI (16 pixels at 96 DPI, 24 at 144): from a resource that holds several
// sizes, the image drawn for it, or else a larger one scaled down, never a smaller one
// blown up.
HICON loadNotificationIcon(HINSTANCE instance, const wchar_t* name);

} // namespace nocturo::win32
