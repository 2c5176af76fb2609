#include "text.h"

#include <windows.h>

namespace nocturo::win32 {

std::wstring executablePath()
{
    // A path longer than MAX_PATH is cut to the buffer: grow it until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring executableFolder()
{
    std::wstring path = executablePath();
    path.erase(path.find_last_of(L"\\/") + 1);
    return path;
}

} // namespace nocturo::win32
