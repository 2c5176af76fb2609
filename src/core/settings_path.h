#pragma once
// Where the settings file lives: the executable's full path with its extension
// replaced by ".INI". Of ".", and the path separators, the last one found decides:
// a "." starts the extension; a separator (or none of them) means there is none
// and ".INI" is appended.

#include "file_path.h"

#include <string>
#include <string_view>

namespace nocturo {

std::string settingsPathFor(std::string_view executablePath,
                            std::string_view separators = kNativePathSeparators);

} // namespace nocturo
