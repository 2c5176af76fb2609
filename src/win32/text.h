#pragma once
// The core speaks UTF-8; Windows speaks UTF-16. The conversions are the platform's
// (windows/utf16.h), where the settings file's path needs them as well.

#include "windows/utf16.h"

#include <string>

namespace nocturo::win32 {

using nocturo::platform::narrow;
using nocturo::platform::widen;

// The running executable's full path, however long (GetModuleFileNameW).
std::wstring executablePath();
// The folder the executable lies in, with its trailing backslash.
std::wstring executableFolder();

} // namespace nocturo::win32
