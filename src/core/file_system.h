#pragma once
// The few file operations that saving the settings file needs, as the system offers
// them (src/platform/<system>/file_system.cpp): the core decides what is done in which
// order and leaves to the system only how. A test puts a fake in its place to see
// the order of the operations and to make any one of them fail.

#include "file_path.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nocturo {

// An open file: a descriptor of the system's C run-time; -1 for none.
using FileHandle = int;

// What is at a path, following symbolic links. Unknown: the system could not tell.
enum class FileType { None, Regular, Other, Unknown };

// Why a file could not be opened, as far as the save tells causes apart.
enum class OpenError {
    NotFound,      // nothing at the path, or no folder of that name
    Exists,        // a new file's name is taken
    FolderRefuses, // the folder takes no new file: permissions, a read-only mount
    Other,         // anything else: the file itself may not be written, for one
};

struct OpenResult {
    FileHandle handle = -1;
    OpenError error = OpenError::Other; // when handle is -1
};

// What a new file needs from the old one to take its place unnoticed: its owner,
// group and permission bits on POSIX; on Windows `mode` holds its attributes.
struct ExistingFile {
    bool hasOtherNames = false; // more than one hard link
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;
};

class FileSystem {
public:
    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

    // The line end of a text file that the program creates.
    [[nodiscard]] virtual std::string_view newFileLineEnd() const = 0;
    // The path as the program's messages show it, in UTF-8.
    [[nodiscard]] virtual std::string displayPath(const FilePath& path) const = 0;

    // The file that a write really changes, every symbolic link on the way followed,
    // so that a link stays a link to the new file; the path itself when there is no
    // link to follow or it leads nowhere. Nothing when the links cannot be followed.
    virtual std::optional<FilePath> resolveLinks(const FilePath& path) = 0;
    virtual FileType typeOf(const FilePath& path) = 0;
    // A regular file's bytes; nothing when there is none or it cannot be read.
    virtual std::optional<std::string> read(const FilePath& path) = 0;

    // Opens the file for writing without changing it: the system's own answer to
    // whether this user may write it.
    virtual OpenResult openExisting(const FilePath& path) = 0;
    // Creates a file that must not exist yet, for writing.
    virtual OpenResult createNew(const FilePath& path) = 0;
    virtual std::optional<ExistingFile> describe(FileHandle file) = 0;
    // Gives a new file (open as `file`, named `path`) what `old` needs kept; false when
    // the system does not allow it, as for the owner of a file of another user.
    virtual bool takeOver(FileHandle file, const FilePath& path, const ExistingFile& old) = 0;
    // Writes all the bytes at the end of what has been written.
    virtual bool write(FileHandle file, std::string_view bytes) = 0;
    // Writes the bytes from the file's start and cuts the file after them.
    virtual bool rewrite(FileHandle file, std::string_view bytes) = 0;
    // Has the system put the written bytes on the disk.
    virtual bool flush(FileHandle file) = 0;
    // False when the system reports an error, as a delayed write error.
    virtual bool close(FileHandle file) = 0;
    // Renames `from` over `to` in one step, durably.
    virtual bool replace(const FilePath& from, const FilePath& to) = 0;
    virtual bool remove(const FilePath& path) = 0;
    // Removes the path only when it is a regular file itself, not a link to one.
    virtual void removeIfRegularFile(const FilePath& path) = 0;

    // The paths of every entry in the folder of `path` ("." and ".." left out), each
    // the folder's part of `path` followed by the entry's name; none when the folder
    // cannot be read.
    virtual std::vector<FilePath> entriesBeside(const FilePath& path) = 0;
    [[nodiscard]] virtual unsigned long currentProcessId() const = 0;
    // Whether a process of that id may run: an id that the system cannot rule out counts.
    [[nodiscard]] virtual bool processIsRunning(unsigned long processId) const = 0;
};

} // namespace nocturo
