#pragma once
// A file's path as the system spells it: the bytes of a POSIX name, the UTF-16 of a
// Windows one, so that every name the system allows reaches the file unchanged. The
// core names files with it rather than std::filesystem::path, whose static library
// would weigh more than the whole Windows program. A std::filesystem::path converts
// to it on its own (its native string).

#include <string>
#include <string_view>

namespace nocturo {

#ifdef _WIN32
using FilePath = std::wstring;

// The core speaks UTF-8; Windows speaks UTF-16.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);
#else
using FilePath = std::string;
#endif

// The path as the program's messages show it: UTF-8 (a POSIX name's own bytes).
std::string displayPath(const FilePath& path);

} // namespace nocturo
