// Where the settings file lies on Linux: the rule is the core's, the facts it needs
// (is there a portable file, the environment) are looked up here.

#include "platform.h"
#include "settings_path.h"

#include <sys/stat.h>

#include <cstdlib>

namespace nocturo::platform {

namespace {

std::optional<std::string_view> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string_view(value);
}

// Any entry of that name counts, a link too: whoever put it there means it.
bool entryExists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

SettingsLookup lookupFor(std::string_view executablePath)
{
    SettingsLookup lookup;
    lookup.executablePath = executablePath;
    lookup.portableFileExists = entryExists(settingsPathFor(executablePath, kPosixPathSeparators));
    lookup.xdgConfigHome = environmentValue("XDG_CONFIG_HOME");
    lookup.home = environmentValue("HOME");
    lookup.xdgConfigDirs = environmentValue("XDG_CONFIG_DIRS");
    lookup.fileExists = &entryExists;
    return lookup;
}

} // namespace

std::string settingsPath(std::string_view executablePath)
{
    return userSettingsPathFor(lookupFor(executablePath));
}

SettingsFiles settingsFiles(std::string_view executablePath)
{
    return settingsFilesFor(lookupFor(executablePath));
}

} // namespace nocturo::platform
