/*
 * Works out the settings paths from strings, learning about existing files only through the
 * lookup's flag and callback. The path beside the executable supplies the file name, which is then
 * placed under the user's configuration folder unless the copy is portable. The save path is
 * settled first, and the search for defaults changes only the load path.
 */
#include "settings_path.h"

#include <utility>

namespace nocturo {

std::string settingsPathFor(std::string_view executablePath, std::string_view separators)
{
    std::string markers = ".";
    markers.append(separators);

    std::string path(executablePath);
    // "/opt/tool.bin" becomes "/opt/tool.INI", but in "/opt/app.d/tool" the last marker is the
    // "/", so ".INI" is appended.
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
    // A directory of "/" is stripped to nothing, and the "/" added below restores the root.
    while (directory.ends_with('/'))
        directory.remove_suffix(1);
    std::string path(directory);
    path += '/';
    path += name;
    return path;
}

std::string_view fileNameOf(std::string_view path)
{
    // Without a "/", npos + 1 wraps to 0 and the whole path is returned. The result is a view, so
    // the path must outlive it.
    return path.substr(path.rfind('/') + 1);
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

    return joined(joined(configHome, kUserSettingsFolder), fileNameOf(beside));
}

SettingsFiles settingsFilesFor(const SettingsLookup& lookup)
{
    SettingsFiles files;
    files.save = userSettingsPathFor(lookup);
    files.load = files.save;
    if (lookup.portableFileExists || lookup.fileExists(files.save))
        return files;

    std::string_view folders = lookup.xdgConfigDirs.value_or("");
    if (folders.empty())
        folders = "/etc/xdg";
    const std::string_view fileName = fileNameOf(files.save);
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // Cut off before the check below, so that skipping a relative or empty entry still
        // advances; the last entry empties the list and ends the loop.
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
        if (!folder.starts_with('/'))
            continue;
        std::string candidate = joined(joined(folder, kUserSettingsFolder), fileName);
        if (lookup.fileExists(candidate)) {
            files.load = std::move(candidate);
            break;
        }
    }
    return files;
}

} // namespace nocturo
