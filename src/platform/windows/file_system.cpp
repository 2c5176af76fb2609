// The settings file's operations on Windows: file handles of the C run-time, the
// Win32 calls for what it lacks (attributes, links, the atomic rename, processes).

#include "created_file.h"
#include "platform.h"
#include "windows/utf16.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace nocturo::platform {

namespace {

// The folder part of a path, with its last separator ("" for a bare name; "C:" for a
// name relative to a drive's current folder).
std::size_t folderLength(const FilePath& path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != FilePath::npos)
        return separator + 1;
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// Makes the folder and every missing one above it, each with what the folder above
// passes on; true when it is a folder afterwards. The settings file lies beside the
// program, so in practice the folder is there already.
bool createFolder(FilePath folder)
{
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    if (folder.empty() || (folder.size() == 2 && folder[1] == L':'))
        return true; // the current folder, or a drive's
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
        !createFolder(folder.substr(0, folderLength(folder))))
        return false;
    if (CreateDirectoryW(folder.c_str(), nullptr))
        return true;
    const DWORD made = GetFileAttributesW(folder.c_str());
    return made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int written = _write(fd, bytes.data(), chunk);
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool isRegularFile(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION information{};
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> readOpenFile(int fd)
{
    if (!isRegularFile(fd))
        return std::nullopt;
    std::string content;
    std::array<char, 8192> buffer{};
    for (;;) {
        const int count = _read(fd, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (count < 0)
            return std::nullopt; // a read error of the system
        if (count == 0)
            return content;
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

class WindowsFileSystem final : public FileSystem {
public:
    [[nodiscard]] std::string_view newFileLineEnd() const override { return "\r\n"; }

    [[nodiscard]] std::string displayPath(const FilePath& path) const override
    {
        return narrow(path);
    }

    // The path as the system names the file once every link on the way is followed.
    // The path as given when there is nothing to follow: a missing file (or a link to
    // nothing) is created there, and a file system that cannot name the file is
    // written as before.
    std::optional<FilePath> resolveLinks(const FilePath& path) override
    {
        const HANDLE file =
            CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return path;
        constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
        FilePath target(MAX_PATH, L'\0');
        DWORD length = GetFinalPathNameByHandleW(file, target.data(),
                                                 static_cast<DWORD>(target.size()), kFlags);
        if (length >= target.size()) { // too small: the length asked for counts the terminator
            target.resize(length);
            length = GetFinalPathNameByHandleW(file, target.data(),
                                               static_cast<DWORD>(target.size()), kFlags);
        }
        CloseHandle(file);
        if (length == 0 || length >= target.size())
            return path;
        target.resize(length);
        return target;
    }

    FileType typeOf(const FilePath& path) override
    {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                       ? FileType::None
                       : FileType::Unknown;
        }
        return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0
                   ? FileType::Other
                   : FileType::Regular;
    }

    std::optional<std::string> read(const FilePath& path) override
    {
        const int fd = _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
        if (fd < 0)
            return std::nullopt;
        std::optional<std::string> content = readOpenFile(fd);
        _close(fd);
        return content;
    }

    // Fails for a read-only file. The attribute is asked first: a system that maps it
    // to permission bits (wine) lets an administrator open the file anyway.
    OpenResult openExisting(const FilePath& path) override
    {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return {-1, OpenError::Other};
        const int fd = _wopen(path.c_str(), _O_WRONLY | _O_BINARY);
        if (fd >= 0)
            return {fd};
        return {-1, errno == ENOENT ? OpenError::NotFound : OpenError::Other};
    }

    OpenResult createNew(const FilePath& path) override
    {
        const int fd =
            _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        return createdFile(fd, errno);
    }

    bool createFoldersFor(const FilePath& path) override
    {
        return createFolder(path.substr(0, folderLength(path)));
    }

    std::optional<ExistingFile> describe(FileHandle file) override
    {
        BY_HANDLE_FILE_INFORMATION information{};
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file));
        if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information))
            return std::nullopt;
        ExistingFile existing;
        existing.hasOtherNames = information.nNumberOfLinks > 1;
        existing.mode = information.dwFileAttributes;
        return existing;
    }

    // Gives the new file the old one's attributes (hidden, system, archive).
    bool takeOver(FileHandle, const FilePath& path, const ExistingFile& old) override
    {
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD attributes = old.mode & kKept;
        return SetFileAttributesW(path.c_str(),
                                  attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
    }

    bool write(FileHandle file, std::string_view bytes) override { return writeAll(file, bytes); }

    bool rewrite(FileHandle file, std::string_view bytes) override
    {
        return _lseeki64(file, 0, SEEK_SET) == 0 && writeAll(file, bytes) &&
               _chsize_s(file, static_cast<long long>(bytes.size())) == 0;
    }

    bool flush(FileHandle file) override { return _commit(file) == 0; }

    bool close(FileHandle file) override { return _close(file) == 0; }

    bool replace(const FilePath& from, const FilePath& to) override
    {
        return MoveFileExW(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    bool remove(const FilePath& path) override { return DeleteFileW(path.c_str()) != 0; }

    // A regular file itself, not a folder, a device or a link (a reparse point).
    void removeIfRegularFile(const FilePath& path) override
    {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                           FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
            DeleteFileW(path.c_str());
    }

    std::vector<FilePath> entriesBeside(const FilePath& path) override
    {
        const FilePath folder = path.substr(0, folderLength(path));
        std::vector<FilePath> entries;
        WIN32_FIND_DATAW entry{};
        const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE)
            return entries;
        do {
            const std::wstring_view name = entry.cFileName;
            if (name != L"." && name != L"..")
                entries.push_back(folder + std::wstring(name));
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        return entries;
    }

    [[nodiscard]] unsigned long currentProcessId() const override
    {
        return static_cast<unsigned long>(_getpid());
    }

    // A process that has ended, or that never was: OpenProcess refuses an unknown id
    // as an invalid parameter, and a handle kept open elsewhere outlives its process.
    [[nodiscard]] bool processIsRunning(unsigned long processId) const override
    {
        const HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
        if (process == nullptr)
            return GetLastError() != ERROR_INVALID_PARAMETER;
        DWORD exitCode = 0;
        const bool running = !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
        CloseHandle(process);
        return running;
    }
};

} // namespace

FileSystem& fileSystem()
{
    static WindowsFileSystem files;
    return files;
}

} // namespace nocturo::platform
