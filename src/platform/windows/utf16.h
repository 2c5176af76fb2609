#pragma once
// The core speaks UTF-8; Windows speaks UTF-16.

#include <string>
#include <string_view>

namespace nocturo::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

} // namespace nocturo::platform
