#include "ini_file.h"

#include "errors.h"
#include "whole_number.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>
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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nocturo {

namespace fs = std::filesystem;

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

// ---- File access.

std::string displayPath(const fs::path& path)
{
#ifdef _WIN32
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    return path.string();
#endif
}

// The file's bytes, or nothing when there is no regular file to read.
std::optional<std::string> readFileBytes(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    try {
        std::string content;
        std::array<char, 8192> buffer{};
        while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
            content.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        if (in.bad())
            return std::nullopt;
        return content;
    } catch (const std::ios_base::failure&) {
        // libstdc++ reports a read error of the system (EIO, EISDIR) by throwing.
        return std::nullopt;
    }
}

struct WriteFailed {};

// The file that a write really replaces: a symbolic link stays a link to the new file.
fs::path replacementTarget(const fs::path& path)
{
    std::error_code error;
    if (fs::is_symlink(path, error)) {
        fs::path target = fs::weakly_canonical(path, error);
        if (error)
            throw WriteFailed{};
        return target;
    }
    return path;
}

// The file's current content; empty when it does not exist. Fails when something
// other than a regular file is in its place, or when it cannot be read (writing then
// would lose what it holds).
std::string currentContent(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        return {};
    if (error || status.type() != fs::file_type::regular)
        throw WriteFailed{};
    auto content = readFileBytes(path);
    if (!content)
        throw WriteFailed{};
    return std::move(*content);
}

// "<file>.<process>-<serial>.tmp": unique in this process; a name left by an earlier
// process with the same id is skipped by the exclusive create.
fs::path nextTemporaryPathBeside(const fs::path& path)
{
    static std::atomic<unsigned> serial{0};
#ifdef _WIN32
    const auto processId = static_cast<unsigned long>(_getpid());
#else
    const auto processId = static_cast<unsigned long>(getpid());
#endif
    std::string suffix = ".";
    suffix.append(std::to_string(processId)).append("-").append(std::to_string(serial++));
    suffix.append(".tmp");
    fs::path temporary = path;
    temporary += suffix;
    return temporary;
}

// Removes the temporary file unless the rename has taken it over.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    [[nodiscard]] const fs::path& path() const { return path_; }
    void release() { path_.clear(); }

private:
    fs::path path_;
};

#ifdef _WIN32

int openNewFile(const fs::path& path)
{
    return _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool writeAllAndFlush(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int written = _write(fd, bytes.data(), chunk);
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return _commit(fd) == 0;
}

bool closeFile(int fd)
{
    return _close(fd) == 0;
}

bool keepPermissions(int, const fs::path&)
{
    return true;
}

bool replaceFile(const fs::path& from, const fs::path& to)
{
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

int openNewFile(const fs::path& path)
{
    return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
}

bool writeAllAndFlush(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::fsync(fd) == 0;
}

bool closeFile(int fd)
{
    return ::close(fd) == 0;
}

// The new file gets the old one's permission bits; a new file keeps the umask's.
bool keepPermissions(int fd, const fs::path& oldFile)
{
    struct stat old {};
    if (::stat(oldFile.c_str(), &old) != 0)
        return errno == ENOENT;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

bool replaceFile(const fs::path& from, const fs::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // Make the rename itself durable; a directory that cannot be synced changes nothing.
    const fs::path directory = to.has_parent_path() ? to.parent_path() : fs::path(".");
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return true;
}

#endif

// Writes `content` to a new file beside `target` and renames it over `target`, so that
// a crash leaves either the old file or the new one.
void replaceAtomically(const fs::path& target, std::string_view content)
{
    constexpr unsigned kAttempts = 16;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        TemporaryFile temporary(nextTemporaryPathBeside(target));
        const int fd = openNewFile(temporary.path());
        if (fd < 0) {
            temporary.release(); // not ours: it was never created
            if (errno == EEXIST)
                continue;
            throw WriteFailed{};
        }
        const bool written = keepPermissions(fd, target) && writeAllAndFlush(fd, content);
        if (!closeFile(fd) || !written || !replaceFile(temporary.path(), target))
            throw WriteFailed{};
        temporary.release();
        return;
    }
    throw WriteFailed{};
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

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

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
        const fs::path target = replacementTarget(path_);
        replaceAtomically(target, withKeySet(currentContent(target), section, key, value));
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
