#include "ini_file.h"

#include "errors.h"
#include "whole_number.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nocturo {

namespace {

// What the profile functions hand back at most: a 2048-character buffer less its terminator.
constexpr std::size_t kMaxValueLength = 2047;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

#ifdef _WIN32
constexpr std::string_view kNewFileLineEnd = "\r\n";
#else
constexpr std::string_view kNewFileLineEnd = "\n";
#endif

// ---- Parsing: one line at a time, as the profile functions read a hand-written file.

// A line's text and the line end that followed it ("\n", "\r\n", or none at the end).
struct Line {
    std::string_view text;
    std::string_view end;
};

std::vector<Line> splitLines(std::string_view content)
{
    std::vector<Line> lines;
    while (!content.empty()) {
        const std::size_t newline = content.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({content, {}});
            break;
        }
        const bool crlf = newline > 0 && content[newline - 1] == '\r';
        const std::size_t textLength = crlf ? newline - 1 : newline;
        lines.push_back(
            {content.substr(0, textLength), content.substr(textLength, newline + 1 - textLength)});
        content.remove_prefix(newline + 1);
    }
    return lines;
}

// Blanks are spaces and tabs; a carriage return is one too, so that a last line
// ending in a lone "\r" reads the same before and after a line end is added to it.
std::string_view trimBlanks(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> sectionHeaderName(std::string_view line)
{
    line = trimBlanks(line);
    if (!line.starts_with('['))
        return std::nullopt;
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimBlanks(line.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// "key=value" with blanks around either; nothing for comments, headers and other lines.
std::optional<KeyValue> keyValueLine(std::string_view line)
{
    line = trimBlanks(line);
    if (line.empty() || line.starts_with(';') || line.starts_with('['))
        return std::nullopt;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyValue{trimBlanks(line.substr(0, equals)), trimBlanks(line.substr(equals + 1))};
}

std::string_view withoutMatchingQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Where a key is, or would go, in a file. Only the first section of that name counts,
// and in it the first line of that key, for reading and writing alike.
struct KeyPlace {
    std::optional<std::size_t> sectionHeader;
    std::optional<std::size_t> keyLine;
    // The line after which a missing key is added: the section's last key line, or its header.
    std::size_t lastLineOfKeys = 0;
};

KeyPlace findKey(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    KeyPlace place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = lines[i].text;
        if (i == 0 && text.starts_with(kUtf8ByteOrderMark))
            text.remove_prefix(kUtf8ByteOrderMark.size());

        if (const auto name = sectionHeaderName(text)) {
            if (place.sectionHeader)
                break; // the first matching section has ended
            if (equalsIgnoringCase(*name, section)) {
                place.sectionHeader = i;
                place.lastLineOfKeys = i;
            }
            continue;
        }
        if (!place.sectionHeader)
            continue;
        if (const auto entry = keyValueLine(text)) {
            place.lastLineOfKeys = i;
            if (equalsIgnoringCase(entry->key, key)) {
                place.keyLine = i;
                break;
            }
        }
    }
    return place;
}

// ---- File access: the system's own calls, through the few primitives below.

// Temporary files are named "<file>.<process id>-<serial>.tmp", beside the file.
constexpr std::string_view kTemporarySuffix = ".tmp";

using PathChar = FilePath::value_type;
using PathView = std::basic_string_view<PathChar>;

// What is at a path, following symbolic links. Unknown: the system could not tell.
enum class FileType { None, Regular, Other, Unknown };

// Closes a file descriptor (of the C run-time on Windows) when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            close();
    }
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] explicit operator bool() const { return fd_ >= 0; }
    // Closes it now; false when the system reports an error (a delayed write error).
    bool close();

private:
    int fd_;
};

// What a new file needs from the old one to take its place unnoticed. Only a file
// that this user may write has any.
struct ExistingFile {
    bool hasOtherNames = false; // more than one hard link
#ifdef _WIN32
    DWORD attributes = 0;
#else
    uid_t owner = 0;
    gid_t group = 0;
    mode_t permissions = 0;
#endif
};

// Whether creating a file beside the target failed because the folder may not be
// written, rather than for a fault that writing into the file would meet as well.
bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

struct WriteFailed {};

#ifdef _WIN32

// The folder part of a path, with its last separator ("" for a bare name; "C:" for a
// name relative to a drive's current folder).
std::size_t folderLength(const FilePath& path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != FilePath::npos)
        return separator + 1;
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

FileType fileType(const FilePath& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileType::None
                                                                              : FileType::Unknown;
    }
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0
               ? FileType::Other
               : FileType::Regular;
}

// A regular file itself, not a folder, a device or a link (a reparse point).
bool isRegularFileNotFollowingLinks(const FilePath& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The names in a folder ("" for the current one); none when it cannot be read.
std::vector<FilePath> namesIn(const FilePath& folder)
{
    std::vector<FilePath> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const PathView name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.emplace_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// The file that a write really changes, as the system names it once every link on the
// way is followed, so that a symbolic link stays a link to the new file. The path as
// given when there is nothing to follow: a missing file (or a link to nothing) is
// created there, and a file system that cannot name the file is written as before.
FilePath replacementTarget(const FilePath& path)
{
    const HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    FilePath target(MAX_PATH, L'\0');
    DWORD length =
        GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), kFlags);
    if (length >= target.size()) { // too small: the length asked for counts the terminator
        target.resize(length);
        length = GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()),
                                           kFlags);
    }
    CloseHandle(file);
    if (length == 0 || length >= target.size())
        return path;
    target.resize(length);
    return target;
}

bool removeFile(const FilePath& path)
{
    return DeleteFileW(path.c_str()) != 0;
}

unsigned long currentProcessId()
{
    return static_cast<unsigned long>(_getpid());
}

bool FileDescriptor::close()
{
    const bool closed = _close(fd_) == 0;
    fd_ = -1;
    return closed;
}

int openForReading(const FilePath& path)
{
    return _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}

bool isRegularFile(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION information{};
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Up to `size` bytes: their count, 0 at the end of the file, -1 on an error.
long long readSome(int fd, char* buffer, std::size_t size)
{
    return _read(fd, buffer, static_cast<unsigned>(size));
}

int openNewFile(const FilePath& path)
{
    return _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// Opens the file for writing without changing it: fails for a read-only file. The
// attribute is asked first: a system that maps it to permission bits (wine) lets an
// administrator open the file anyway.
int openExistingForWriting(const FilePath& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        errno = EACCES;
        return -1;
    }
    return _wopen(path.c_str(), _O_WRONLY | _O_BINARY);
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

bool flushToDisk(int fd)
{
    return _commit(fd) == 0;
}

bool seekToStart(int fd)
{
    return _lseeki64(fd, 0, SEEK_SET) == 0;
}

bool truncateTo(int fd, std::size_t size)
{
    return _chsize_s(fd, static_cast<long long>(size)) == 0;
}

std::optional<ExistingFile> describe(int fd)
{
    BY_HANDLE_FILE_INFORMATION information{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    ExistingFile file;
    file.hasOtherNames = information.nNumberOfLinks > 1;
    file.attributes = information.dwFileAttributes;
    return file;
}

// Gives the new file the old one's attributes (hidden, system, archive).
bool takeOver(int, const FilePath& newFile, const ExistingFile& old)
{
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = old.attributes & kKept;
    return SetFileAttributesW(newFile.c_str(),
                              attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
}

bool replaceFile(const FilePath& from, const FilePath& to)
{
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A process that has ended, or that never was: OpenProcess refuses an unknown id as an
// invalid parameter, and a handle kept open elsewhere outlives its process.
bool processIsRunning(unsigned long processId)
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

#else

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

FileType fileType(const FilePath& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return isNotFound(errno) ? FileType::None : FileType::Unknown;
    return S_ISREG(status.st_mode) ? FileType::Regular : FileType::Other;
}

bool isRegularFileNotFollowingLinks(const FilePath& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The names in a folder ("" for the current one); none when it cannot be read.
std::vector<FilePath> namesIn(const FilePath& folder)
{
    std::vector<FilePath> names;
    DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr)
        return names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(directory);
    return names;
}

// The file that a write really changes: a symbolic link stays a link to the new file.
// A link to nothing is replaced, as a missing file is created.
FilePath replacementTarget(const FilePath& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char* const resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        if (isNotFound(errno))
            return path;
        throw WriteFailed{};
    }
    FilePath target = resolved;
    std::free(resolved);
    return target;
}

bool removeFile(const FilePath& path)
{
    return ::unlink(path.c_str()) == 0;
}

unsigned long currentProcessId()
{
    return static_cast<unsigned long>(getpid());
}

bool FileDescriptor::close()
{
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

// Non-blocking: a FIFO in the file's place must not hang the program.
int openForReading(const FilePath& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

bool isRegularFile(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Up to `size` bytes: their count, 0 at the end of the file, -1 on an error.
long long readSome(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

int openNewFile(const FilePath& path)
{
    return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
}

// Opens the file for writing without changing it: the system's own answer to whether
// this user may write it (permission bits, immutable flag, read-only mount), which
// rename(2) over it would not ask.
int openExistingForWriting(const FilePath& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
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

bool flushToDisk(int fd)
{
    return ::fsync(fd) == 0;
}

bool seekToStart(int fd)
{
    return ::lseek(fd, 0, SEEK_SET) == 0;
}

bool truncateTo(int fd, std::size_t size)
{
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

std::optional<ExistingFile> describe(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    ExistingFile file;
    file.hasOtherNames = status.st_nlink > 1;
    file.owner = status.st_uid;
    file.group = status.st_gid;
    file.permissions = status.st_mode & 07777;
    return file;
}

// Gives the new file the old one's owner, group and permission bits (in this order:
// a change of owner clears the set-id bits). False when the system does not allow it,
// as for a file of another user.
bool takeOver(int fd, const FilePath&, const ExistingFile& old)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    if ((status.st_uid != old.owner || status.st_gid != old.group) &&
        ::fchown(fd, old.owner, old.group) != 0)
        return false;
    return ::fchmod(fd, old.permissions) == 0;
}

bool replaceFile(const FilePath& from, const FilePath& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // Make the rename itself durable; a directory that cannot be synced changes nothing.
    const FilePath folder = to.substr(0, folderLength(to));
    const int folderFd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

// kill(2) with no signal: ESRCH when there is no such process (EPERM: one of another user).
bool processIsRunning(unsigned long processId)
{
    if (processId > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

#endif

// The file's bytes, or nothing when there is no regular file to read.
std::optional<std::string> readFileBytes(const FilePath& path)
{
    FileDescriptor file(openForReading(path));
    if (!file || !isRegularFile(file.get()))
        return std::nullopt;
    std::string content;
    std::array<char, 8192> buffer{};
    for (;;) {
        const long long count = readSome(file.get(), buffer.data(), buffer.size());
        if (count < 0)
            return std::nullopt; // a read error of the system (EIO)
        if (count == 0)
            return content;
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

// The file's current content, or nothing when it does not exist. Fails when something
// other than a regular file is in its place, or when it cannot be read (writing then
// would lose what it holds).
std::optional<std::string> currentContent(const FilePath& path)
{
    const FileType type = fileType(path);
    if (type == FileType::None)
        return std::nullopt;
    if (type != FileType::Regular)
        throw WriteFailed{};
    auto content = readFileBytes(path);
    if (!content)
        throw WriteFailed{};
    return content;
}

// Unique in this process; a name left by an earlier process with the same id is
// skipped by the exclusive create.
FilePath nextTemporaryPathBeside(const FilePath& path)
{
    static std::atomic<unsigned> serial{0};
    std::string suffix = ".";
    suffix.append(std::to_string(currentProcessId())).append("-").append(std::to_string(serial++));
    suffix.append(kTemporarySuffix);
    FilePath temporary = path;
    temporary.append(suffix.begin(), suffix.end());
    return temporary;
}

// Reads the decimal number at the start of `text` as the temporary names write it:
// digits only, no leading zero, at most nine digits. Removes it from `text`.
std::optional<unsigned long> takeNumber(PathView& text)
{
    std::size_t digits = 0;
    unsigned long number = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        number = number * 10 + static_cast<unsigned long>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits > 9 || (digits > 1 && text[0] == '0'))
        return std::nullopt;
    text.remove_prefix(digits);
    return number;
}

// The process id in `name` when it is one of `fileName`'s temporary names, else nothing.
std::optional<unsigned long> temporaryNameOwner(PathView name, PathView fileName)
{
    PathView rest = name;
    if (!rest.starts_with(fileName) || rest.size() <= fileName.size() ||
        rest[fileName.size()] != '.')
        return std::nullopt;
    rest.remove_prefix(fileName.size() + 1);
    const auto processId = takeNumber(rest);
    if (!processId || *processId == 0 || rest.empty() || rest[0] != '-')
        return std::nullopt;
    rest.remove_prefix(1);
    if (!takeNumber(rest) || rest.size() != kTemporarySuffix.size())
        return std::nullopt;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != static_cast<PathChar>(kTemporarySuffix[i]))
            return std::nullopt;
    }
    return processId;
}

// Removes the temporary file unless the rename has taken it over.
class TemporaryFile {
public:
    explicit TemporaryFile(FilePath path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path_.empty())
            removeFile(path_);
    }
    [[nodiscard]] const FilePath& path() const { return path_; }
    void release() { path_.clear(); }

private:
    FilePath path_;
};

// The file as it is when this user may write it; fails when it exists and may not be
// written. A rename over a read-only file would succeed, so the file itself is asked.
std::optional<ExistingFile> writableExistingFile(const FilePath& path)
{
    FileDescriptor file(openExistingForWriting(path));
    if (!file) {
        if (errno == ENOENT)
            return std::nullopt;
        throw WriteFailed{};
    }
    auto existing = describe(file.get());
    if (!existing)
        throw WriteFailed{};
    return existing;
}

enum class Replacement { Done, NotPossibleHere };

// The crash-safe way: writes `content` to a new file beside `target`, flushed, with the
// old file's owner and mode, and renames it over `target`, so that a crash leaves
// either the old file or the new one. NotPossibleHere, having changed nothing, when
// the folder takes no new file or the new file cannot stand in for the old one.
Replacement replaceAtomically(const FilePath& target, std::string_view content,
                              const std::optional<ExistingFile>& existing)
{
    constexpr unsigned kAttempts = 16;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        TemporaryFile temporary(nextTemporaryPathBeside(target));
        FileDescriptor file(openNewFile(temporary.path()));
        if (!file) {
            temporary.release(); // not ours: it was never created
            if (errno == EEXIST)
                continue;
            if (folderRefusesNewFiles(errno))
                return Replacement::NotPossibleHere;
            throw WriteFailed{};
        }
        if (existing && !takeOver(file.get(), temporary.path(), *existing))
            return Replacement::NotPossibleHere;
        const bool written = writeAll(file.get(), content) && flushToDisk(file.get());
        if (!file.close() || !written || !replaceFile(temporary.path(), target))
            throw WriteFailed{};
        temporary.release();
        return Replacement::Done;
    }
    throw WriteFailed{};
}

bool overwrite(int fd, std::string_view content)
{
    return seekToStart(fd) && writeAll(fd, content) && truncateTo(fd, content.size()) &&
           flushToDisk(fd);
}

// The way that keeps the file itself: its links, owner, mode and attributes. Not
// crash-safe: a crash while it writes can leave a mix of old and new content. On a
// failure it puts the old content back as far as the system lets it.
void writeInPlace(const FilePath& target, std::string_view oldContent, std::string_view content)
{
    FileDescriptor file(openExistingForWriting(target));
    if (!file)
        throw WriteFailed{};
    if (!overwrite(file.get(), content)) {
        overwrite(file.get(), oldContent);
        throw WriteFailed{};
    }
    if (!file.close())
        throw WriteFailed{};
}

// Removes the temporary files that earlier saves of `target` left when their process
// ended before the rename: only names of the temporary pattern whose process is gone,
// and only regular files. Everything else in the folder is left alone.
void removeStaleTemporaries(const FilePath& target)
{
    const FilePath folder = target.substr(0, folderLength(target));
    const PathView fileName = PathView(target).substr(folder.size());
    for (const FilePath& name : namesIn(folder)) {
        const auto owner = temporaryNameOwner(name, fileName);
        if (!owner || processIsRunning(*owner))
            continue;
        const FilePath entry = folder + name;
        if (isRegularFileNotFollowingLinks(entry))
            removeFile(entry);
    }
}

// Saves `content` as the file's new content: by a renamed temporary file when one can
// be made beside it and take the file's place (same owner and mode, the only name of
// its content), else into the file itself.
void save(const FilePath& target, const std::optional<std::string>& oldContent,
          std::string_view content)
{
    const std::optional<ExistingFile> existing =
        oldContent ? writableExistingFile(target) : std::nullopt;
    if (oldContent && !existing)
        throw WriteFailed{}; // it went away since it was read
    if (!existing || !existing->hasOtherNames) {
        if (replaceAtomically(target, content, existing) == Replacement::Done)
            return;
        if (!existing)
            throw WriteFailed{}; // a new file needs the folder
    }
    writeInPlace(target, *oldContent, content);
}

// ---- Editing: the file's lines with one key set, every other byte kept.

std::string withKeySet(std::string_view content, std::string_view section, std::string_view key,
                       std::string_view value)
{
    const std::vector<Line> lines = splitLines(content);
    std::string_view lineEnd = kNewFileLineEnd;
    for (const Line& line : lines) {
        if (!line.end.empty()) {
            lineEnd = line.end;
            break;
        }
    }
    std::string keyLine(key);
    keyLine.append("=").append(value);

    const KeyPlace place = findKey(lines, section, key);
    std::optional<std::size_t> replaced;
    std::optional<std::size_t> insertAfter;
    if (place.keyLine)
        replaced = place.keyLine;
    else if (place.sectionHeader)
        insertAfter = place.lastLineOfKeys;

    std::string result;
    result.reserve(content.size() + keyLine.size() + section.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        result.append(i == replaced ? std::string_view(keyLine) : lines[i].text);
        // Only the last line can lack a line end; it needs one when a line is added after it.
        const bool lineAddedAfter = i == insertAfter || !place.sectionHeader;
        result.append(lines[i].end.empty() && lineAddedAfter ? lineEnd : lines[i].end);
        if (i == insertAfter)
            result.append(keyLine).append(lineEnd);
    }
    if (!place.sectionHeader)
        result.append("[").append(section).append("]").append(lineEnd).append(keyLine).append(
            lineEnd);
    return result;
}

} // namespace

IniFile::IniFile(FilePath path) : path_(std::move(path)) {}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const
{
    const auto content = readFileBytes(path_);
    if (!content)
        return std::string(fallback);
    const std::vector<Line> lines = splitLines(*content);
    const KeyPlace place = findKey(lines, section, key);
    if (!place.keyLine)
        return std::string(fallback);
    const std::string_view value =
        withoutMatchingQuotes(keyValueLine(lines[*place.keyLine].text)->value);
    return std::string(value.substr(0, kMaxValueLength));
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t fallback) const
{
    return strToIntDef(readString(section, key, ""), fallback);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    try {
        const FilePath target = replacementTarget(path_);
        const std::optional<std::string> oldContent = currentContent(target);
        save(target, oldContent, withKeySet(oldContent.value_or(""), section, key, value));
        if (!staleTemporariesRemoved_) {
            removeStaleTemporaries(target);
            staleTemporariesRemoved_ = true;
        }
    } catch (const WriteFailed&) {
        throw EIniFileException("Unable to write to " + displayPath(path_));
    }
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    writeString(section, key, intToStr(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

} // namespace nocturo
