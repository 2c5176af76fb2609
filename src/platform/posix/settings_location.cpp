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

} // namespace

std::string settingsPath(std::string_view executablePath)
{
    const std::string beside = settingsPathFor(executablePath, kPosixPathSeparators);
    struct stat status {};
    SettingsLookup lookup;
    lookup.executablePath = executablePath;
    // Any entry of that name counts, a link too: whoever put it there means it.
    lookup.portableFileExists = ::lstat(beside.c_str(), &status) == 0;
    lookup.xdgConfigHome = environmentValue("XDG_CONFIG_HOME");
    lookup.home = environmentValue("HOME");
    return userSettingsPathFor(lookup);
}

} // namespace nocturo::platform
