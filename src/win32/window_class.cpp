/*
 * Registers window classes and loads icons at the small size. A class already known under the same
 * instance and name keeps its first procedure and icons, since the query returns before any
 * registration. Of the two icon loaders, the notification one asks LoadIconMetric and falls back
 * on the plain one when that fails.
 */
#include "window_class.h"

#include <commctrl.h>

namespace nocturo::win32 {

void registerClassOnce(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HICON icon,
                       HICON smallIcon)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (GetClassInfoExW(instance, name, &windowClass))
        return;
    // Starts again from zeros, so that nothing the query wrote stays in the fields not set below.
    windowClass = WNDCLASSEXW{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = smallIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

HICON loadSmallIcon(HINSTANCE instance, const wchar_t* name)
{
    return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON), 0));
}

HICON loadNotificationIcon(HINSTANCE instance, const wchar_t* name)
{
    HICON icon = nullptr;
    if (FAILED(LoadIconMetric(instance, name, LIM_SMALL, &icon)))
        return loadSmallIcon(instance, name);
    return icon;
}

} // namespace nocturo::win32
