// The floor for the Windows start-up benchmark: the least a Win32 program with
// Nocturo's visible parts can do (a fixed window with a 333 x 139 client area and a
// notification-area icon). Nocturo's start time and memory are judged against it.
// Built twice: bare, and with BARE_COMMON_CONTROLS, carrying the program's manifest
// (common controls 6, DPI awareness) and loading comctl32 as every program with
// standard controls under that manifest does.
#include <windows.h>

#include <shellapi.h>
#ifdef BARE_COMMON_CONTROLS
#include <commctrl.h>
#endif

namespace {

constexpr wchar_t kClass[] = L"BareWindow";
constexpr UINT kTrayMessage = WM_USER + 1;

NOTIFYICONDATAW trayIcon(HWND window)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_MESSAGE;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    return data;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        NOTIFYICONDATAW data = trayIcon(window);
        Shell_NotifyIconW(NIM_ADD, &data);
        return 0;
    }
    case WM_DESTROY: {
        NOTIFYICONDATAW data = trayIcon(window);
        Shell_NotifyIconW(NIM_DELETE, &data);
        PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
#ifdef BARE_COMMON_CONTROLS
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
#endif
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClass;
    RegisterClassW(&windowClass);

    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, 333, 139};
    AdjustWindowRect(&frame, style, FALSE);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    HWND window =
        CreateWindowW(kClass, L"Bare window", style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                      (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr,
                      instance, nullptr);
    ShowWindow(window, show);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
