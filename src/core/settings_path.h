#pragma once
// Where the settings file lives: the executable's full path with its extension
// replaced by ".INI". Of ".", and the path separators, the last one found decides:
// a "." starts the extension; a separator (or none of them) means there is none
// and ".INI" is appended.

#include <string>
#include <string_view>

namespace nocturo {

inline constexpr std::string_view kWindowsPathSeparators = "\\:";
inline constexpr std::string_view kPosixPathSeparators = "/";

#ifdef _WIN32
inline constexpr std::string_view kNativePathSeparators = kWindowsPathSeparators;
#else
inline constexpr std::string_view kNativePathSeparators = kPosixPathSeparators;
#endif

std::string settingsPathFor(std::string_view executablePath,
                            std::string_view separators = kNativePathSeparators);

} // namespace nocturo
