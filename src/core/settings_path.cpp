#include "settings_path.h"

namespace nocturo {

std::string settingsPathFor(std::string_view executablePath, std::string_view separators)
{
    std::string markers = ".";
    markers.append(separators);

    std::string path(executablePath);
    const std::size_t last = path.find_last_of(markers);
    // A "." in a directory name is followed by a separator, so it never counts.
    if (last != std::string::npos && path[last] == '.')
        path.erase(last);
    path += ".INI";
    return path;
}

} // namespace nocturo
