#pragma once
// The core speaks UTF-8; Windows speaks UTF-16. The two meet only here.

#include <string>
#include <string_view>

namespace nocturo::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// The running executable's full path, however long (GetModuleFileNameW).
std::wstring executablePath();
// The folder the executable lies in, with its trailing backslash.
std::wstring executableFolder();

} // namespace nocturo::win32
