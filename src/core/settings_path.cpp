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

namespace {

bool isAbsolute(std::optional<std::string_view> path)
{
    return path && path->starts_with('/');
}

// DIRECTORY + "/" + NAME, without a doubled "/" when DIRECTORY ends with one.
std::string joined(std::string_view directory, std::string_view name)
{
    while (directory.ends_with('/'))
        directory.remove_suffix(1);
    std::string path(directory);
    path += '/';
    path += name;
    return path;
}

} // namespace

std::string userSettingsPathFor(const SettingsLookup& lookup)
{
    std::string beside = settingsPathFor(lookup.executablePath, kPosixPathSeparators);
    if (lookup.portableFileExists)
        return beside;

    std::string configHome;
    if (isAbsolute(lookup.xdgConfigHome))
        configHome = *lookup.xdgConfigHome;
    else if (isAbsolute(lookup.home))
        configHome = joined(*lookup.home, ".config");
    else
        return beside;

    const std::string_view fileName = std::string_view(beside).substr(beside.rfind('/') + 1);
    return joined(joined(configHome, kUserSettingsFolder), fileName);
}

} // namespace nocturo
