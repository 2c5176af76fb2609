#pragma once
// A file's path as the system spells it: the bytes of a POSIX name, the UTF-16 of a
// Windows one, so that every name the system allows reaches the file unchanged. The
// core names files with it rather than std::filesystem::path, whose static library
// would weigh more than the whole Windows program. A std::filesystem::path converts
// to it on its own (its native string). What else a system does with paths is the
// platform's (src/platform).

#include <string>
#include <string_view>

namespace nocturo {

inline constexpr std::string_view kWindowsPathSeparators = "\\:";
inline constexpr std::string_view kPosixPathSeparators = "/";

#ifdef _WIN32
using FilePath = std::wstring;
inline constexpr std::string_view kNativePathSeparators = kWindowsPathSeparators;
#else
using FilePath = std::string;
inline constexpr std::string_view kNativePathSeparators = kPosixPathSeparators;
#endif

} // namespace nocturo
