#pragma once
// Where the settings file lives: the executable's full path with its extension
// replaced by ".INI". Of ".", and the path separators, the last one found decides:
// a "." starts the extension; a separator (or none of them) means there is none
// and ".INI" is appended.

#include "file_path.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nocturo {

std::string settingsPathFor(std::string_view executablePath,
                            std::string_view separators = kNativePathSeparators);

// The folder of the user's configuration that holds the settings file on Linux.
inline constexpr std::string_view kUserSettingsFolder = "nocturo";

// What decides where the settings file lies on Linux, gathered from the system.
struct SettingsLookup {
    std::string_view executablePath;
    // A file named as settingsPathFor(executablePath) lies beside the executable.
    bool portableFileExists = false;
    std::optional<std::string_view> xdgConfigHome; // XDG_CONFIG_HOME, when set
    std::optional<std::string_view> home;          // HOME, when set
    std::optional<std::string_view> xdgConfigDirs; // XDG_CONFIG_DIRS, when set
    // Whether an entry of that path exists (a link counts, even one that leads nowhere).
    std::function<bool(const std::string& path)> fileExists;
};

// An installed program may not write beside itself, so on Linux the file beside the
// executable is used only when it exists (a portable copy). Otherwise the file of the
// same name lies in $XDG_CONFIG_HOME/nocturo/, by default ~/.config/nocturo/. A
// relative or empty XDG_CONFIG_HOME is ignored, as the XDG base-directory rules say,
// and so is a HOME that is not an absolute path; with neither, the file beside the
// executable is used after all.
std::string userSettingsPathFor(const SettingsLookup& lookup);

// The file read at start and the file Save writes, on Linux.
struct SettingsFiles {
    std::string load;
    std::string save;
};

// Save always writes the user's own file (userSettingsPathFor). It is read too when it
// exists, or when it is the portable file; otherwise an administrator's defaults are
// read: the first <folder>/nocturo/<name>.INI that exists, for the folders of
// $XDG_CONFIG_DIRS in order (/etc/xdg when it is unset or empty; relative entries are
// ignored, as the XDG base-directory rules say). With none, the user's file is read
// (and, absent, gives every key's default).
SettingsFiles settingsFilesFor(const SettingsLookup& lookup);

} // namespace nocturo
