#pragma once
// How the settings file is saved, over the system's file operations (file_system.h).
// A file this user may not write is left as it is and the save fails. Otherwise the
// new content replaces the file atomically (a temporary file beside it, flushed, given
// the file's owner and mode, renamed over it) when such a file can be made and take
// its place; when it cannot (a folder the user may not write, a file with other hard
// links or of an owner the user cannot give away) the content goes into the file
// itself, flushed, and a failed write puts the old content back. A symbolic link stays
// a link; its target is written.

#include "file_path.h"
#include "file_system.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nocturo {

// Gives the file the content that `edit` makes of its current one ("" when there is
// no file yet). The path of the file really written (a symbolic link's target), or
// nothing when the save failed.
[[nodiscard]] std::optional<FilePath>
saveFile(FileSystem& files, const FilePath& path,
         const std::function<std::string(std::string_view current)>& edit);

// Removes the temporary files that saves of `target` left when their process ended
// before the rename: names of the temporary pattern ("<file>.<process id>-<n>.tmp")
// whose process is gone, and only regular files. Everything else is left alone.
void removeStaleTemporaries(FileSystem& files, const FilePath& target);

} // namespace nocturo
