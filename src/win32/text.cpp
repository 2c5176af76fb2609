/*
 * Converts between UTF-8 and UTF-16 and locates the running executable; its folder is cut from its
 * full path.
 */
#include "text.h"

#include <windows.h>

namespace nocturo::win32 {

std::wstring widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int length = static_cast<int>(utf8.size());
    // Without a buffer the call only counts: "è" is two bytes in, one wchar_t out. The explicit
    // length keeps a terminator out of the count.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    return wide;
}

std::string narrow(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), needed, nullptr, nullptr);
    return utf8;
}

std::wstring executablePath()
{
    // A path longer than MAX_PATH is cut to the buffer: grow it until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A cut path returns the full buffer size, so 260 of 260 means retry with 520.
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
    // Keeps the last separator; with none, npos + 1 wraps to 0 and the result is empty.
    path.erase(path.find_last_of(L"\\/") + 1);
    return path;
}

} // namespace nocturo::win32
