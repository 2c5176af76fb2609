// The settings file's operations on POSIX: the system's own calls, each retried when
// a signal interrupts it.

#include "created_file.h"
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace nocturo::platform {

namespace {

// The folder part of a path, with its last separator ("" for a bare name).
std::size_t folderLength(const FilePath& path)
{
    const std::size_t separator = path.rfind('/');
    return separator == FilePath::npos ? 0 : separator + 1;
}

bool isNotFound(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// Up to `size` bytes: their count, 0 at the end of the file, -1 on an error.
ssize_t readSome(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

// Makes the folder and every missing one above it, mode 0700 (less what the umask
// takes away); true when it is a folder afterwards.
bool createFolder(FilePath folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder == "/")
        return true;
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    if (errno != ENOENT || !createFolder(folder.substr(0, folderLength(folder))))
        return false;
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    // Made by someone else meanwhile.
    return errno == EEXIST && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

class PosixFileSystem final : public FileSystem {
public:
    [[nodiscard]] std::string_view newFileLineEnd() const override { return "\n"; }

    [[nodiscard]] std::string displayPath(const FilePath& path) const override { return path; }

    // A link to nothing is replaced, as a missing file is created.
    std::optional<FilePath> resolveLinks(const FilePath& path) override
    {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        char* const resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            if (isNotFound(errno))
                return path;
            return std::nullopt;
        }
        FilePath target = resolved;
        std::free(resolved);
        return target;
    }

    FileType typeOf(const FilePath& path) override
    {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            return isNotFound(errno) ? FileType::None : FileType::Unknown;
        return S_ISREG(status.st_mode) ? FileType::Regular : FileType::Other;
    }

    // Non-blocking: a FIFO in the file's place must not hang the program.
    std::optional<std::string> read(const FilePath& path) override
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return std::nullopt;
        std::optional<std::string> content = readRegularFile(fd);
        ::close(fd);
        return content;
    }

    // Asks the system itself whether this user may write the file (permission bits,
    // immutable flag, read-only mount), which rename(2) over it would not ask.
    OpenResult openExisting(const FilePath& path) override
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0)
            return {fd};
        return {-1, errno == ENOENT ? OpenError::NotFound : OpenError::Other};
    }

    OpenResult createNew(const FilePath& path) override
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        return createdFile(fd, errno);
    }

    bool createFoldersFor(const FilePath& path) override
    {
        return createFolder(path.substr(0, folderLength(path)));
    }

    std::optional<ExistingFile> describe(FileHandle file) override
    {
        struct stat status {};
        if (::fstat(file, &status) != 0)
            return std::nullopt;
        ExistingFile existing;
        existing.hasOtherNames = status.st_nlink > 1;
        existing.owner = status.st_uid;
        existing.group = status.st_gid;
        existing.mode = status.st_mode & 07777;
        return existing;
    }

    // The owner and group first, then the permission bits: a change of owner clears
    // the set-id bits.
    bool takeOver(FileHandle file, const FilePath&, const ExistingFile& old) override
    {
        struct stat status {};
        if (::fstat(file, &status) != 0)
            return false;
        const auto owner = static_cast<uid_t>(old.owner);
        const auto group = static_cast<gid_t>(old.group);
        if ((status.st_uid != owner || status.st_gid != group) && ::fchown(file, owner, group) != 0)
            return false;
        return ::fchmod(file, static_cast<mode_t>(old.mode)) == 0;
    }

    bool write(FileHandle file, std::string_view bytes) override { return writeAll(file, bytes); }

    bool rewrite(FileHandle file, std::string_view bytes) override
    {
        return ::lseek(file, 0, SEEK_SET) == 0 && writeAll(file, bytes) &&
               ::ftruncate(file, static_cast<off_t>(bytes.size())) == 0;
    }

    bool flush(FileHandle file) override { return ::fsync(file) == 0; }

    bool close(FileHandle file) override { return ::close(file) == 0; }

    bool replace(const FilePath& from, const FilePath& to) override
    {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return false;
        // Make the rename itself durable; a folder that cannot be synced changes nothing.
        const FilePath folder = to.substr(0, folderLength(to));
        const int folderFd =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
        return true;
    }

    bool remove(const FilePath& path) override { return ::unlink(path.c_str()) == 0; }

    void removeIfRegularFile(const FilePath& path) override
    {
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            ::unlink(path.c_str());
    }

    std::vector<FilePath> entriesBeside(const FilePath& path) override
    {
        const FilePath folder = path.substr(0, folderLength(path));
        std::vector<FilePath> entries;
        DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
        if (directory == nullptr)
            return entries;
        while (const dirent* entry = ::readdir(directory)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                entries.push_back(folder + std::string(name));
        }
        ::closedir(directory);
        return entries;
    }

    [[nodiscard]] unsigned long currentProcessId() const override
    {
        return static_cast<unsigned long>(::getpid());
    }

    // kill(2) with no signal: ESRCH when there is no such process (EPERM: one of another user).
    [[nodiscard]] bool processIsRunning(unsigned long processId) const override
    {
        if (processId > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
            return false;
        return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
    }

private:
    // The bytes of an open file, or nothing when it is no regular file or a read fails.
    static std::optional<std::string> readRegularFile(int fd)
    {
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            return std::nullopt;
        std::string content;
        std::array<char, 8192> buffer{};
        for (;;) {
            const ssize_t count = readSome(fd, buffer.data(), buffer.size());
            if (count < 0)
                return std::nullopt; // a read error of the system (EIO)
            if (count == 0)
                return content;
            content.append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
};

} // namespace

FileSystem& fileSystem()
{
    static PosixFileSystem files;
    return files;
}

} // namespace nocturo::platform
