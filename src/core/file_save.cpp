#include "file_save.h"

#include <atomic>

namespace nocturo {

namespace {

// Temporary files are named "<file>.<process id>-<serial>.tmp", beside the file.
constexpr std::string_view kTemporarySuffix = ".tmp";

using PathChar = FilePath::value_type;
using PathView = std::basic_string_view<PathChar>;

// Ends a save early; saveFile turns it into its answer.
struct SaveFailed {};

// Closes a file when it goes.
class OpenFile {
public:
    OpenFile(FileSystem& files, FileHandle handle) : files_(files), handle_(handle) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (handle_ >= 0)
            close();
    }
    [[nodiscard]] FileHandle get() const { return handle_; }
    // Closes it now; false when the system reports an error (a delayed write error).
    bool close()
    {
        const bool closed = files_.close(handle_);
        handle_ = -1;
        return closed;
    }

private:
    FileSystem& files_;
    FileHandle handle_;
};

// Removes the temporary file unless the rename has taken it over.
class TemporaryFile {
public:
    TemporaryFile(FileSystem& files, FilePath path) : files_(files), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path_.empty())
            files_.remove(path_);
    }
    [[nodiscard]] const FilePath& path() const { return path_; }
    void release() { path_.clear(); }

private:
    FileSystem& files_;
    FilePath path_;
};

// The file's current content, or nothing when it does not exist. Fails when something
// other than a regular file is in its place, or when it cannot be read (writing then
// would lose what it holds).
std::optional<std::string> currentContent(FileSystem& files, const FilePath& path)
{
    const FileType type = files.typeOf(path);
    if (type == FileType::None)
        return std::nullopt;
    if (type != FileType::Regular)
        throw SaveFailed{};
    auto content = files.read(path);
    if (!content)
        throw SaveFailed{};
    return content;
}

// Unique in this process; a name left by an earlier process with the same id is
// skipped by the exclusive create.
FilePath nextTemporaryPathBeside(const FileSystem& files, const FilePath& path)
{
    static std::atomic<unsigned> serial{0};
    std::string suffix = ".";
    suffix.append(std::to_string(files.currentProcessId()))
        .append("-")
        .append(std::to_string(serial++));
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

// The process id in `entry` when it is one of `file`'s temporary names, else nothing.
std::optional<unsigned long> temporaryNameOwner(PathView entry, PathView file)
{
    PathView rest = entry;
    if (!rest.starts_with(file) || rest.size() <= file.size() || rest[file.size()] != '.')
        return std::nullopt;
    rest.remove_prefix(file.size() + 1);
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

// The file as it is when this user may write it; fails when it exists and may not be
// written. A rename over a read-only file would succeed, so the file itself is asked.
std::optional<ExistingFile> writableExistingFile(FileSystem& files, const FilePath& path)
{
    const OpenResult opened = files.openExisting(path);
    if (opened.handle < 0) {
        if (opened.error == OpenError::NotFound)
            return std::nullopt;
        throw SaveFailed{};
    }
    const OpenFile file(files, opened.handle);
    auto existing = files.describe(file.get());
    if (!existing)
        throw SaveFailed{};
    return existing;
}

enum class Replacement { Done, NotPossibleHere };

// The crash-safe way: writes `content` to a new file beside `target`, flushed, with the
// old file's owner and mode, and renames it over `target`, so that a crash leaves
// either the old file or the new one. NotPossibleHere, having changed nothing, when
// the folder takes no new file or the new file cannot stand in for the old one.
Replacement replaceAtomically(FileSystem& files, const FilePath& target, std::string_view content,
                              const std::optional<ExistingFile>& existing)
{
    constexpr unsigned kAttempts = 16;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        TemporaryFile temporary(files, nextTemporaryPathBeside(files, target));
        const OpenResult created = files.createNew(temporary.path());
        if (created.handle < 0) {
            temporary.release(); // not ours: it was never created
            if (created.error == OpenError::Exists)
                continue;
            if (created.error == OpenError::FolderRefuses)
                return Replacement::NotPossibleHere;
            throw SaveFailed{};
        }
        OpenFile file(files, created.handle);
        if (existing && !files.takeOver(file.get(), temporary.path(), *existing))
            return Replacement::NotPossibleHere;
        const bool written = files.write(file.get(), content) && files.flush(file.get());
        if (!file.close() || !written || !files.replace(temporary.path(), target))
            throw SaveFailed{};
        temporary.release();
        return Replacement::Done;
    }
    throw SaveFailed{};
}

bool overwrite(FileSystem& files, FileHandle file, std::string_view content)
{
    return files.rewrite(file, content) && files.flush(file);
}

// The way that keeps the file itself: its links, owner, mode and attributes. Not
// crash-safe: a crash while it writes can leave a mix of old and new content. On a
// failure it puts the old content back as far as the system lets it.
void writeInPlace(FileSystem& files, const FilePath& target, std::string_view oldContent,
                  std::string_view content)
{
    const OpenResult opened = files.openExisting(target);
    if (opened.handle < 0)
        throw SaveFailed{};
    OpenFile file(files, opened.handle);
    if (!overwrite(files, file.get(), content)) {
        overwrite(files, file.get(), oldContent);
        throw SaveFailed{};
    }
    if (!file.close())
        throw SaveFailed{};
}

// Saves `content` as the file's new content: by a renamed temporary file when one can
// be made beside it and take the file's place (same owner and mode, the only name of
// its content), else into the file itself.
void save(FileSystem& files, const FilePath& target, const std::optional<std::string>& oldContent,
          std::string_view content)
{
    const std::optional<ExistingFile> existing =
        oldContent ? writableExistingFile(files, target) : std::nullopt;
    if (oldContent && !existing)
        throw SaveFailed{}; // it went away since it was read
    if (!existing || !existing->hasOtherNames) {
        if (replaceAtomically(files, target, content, existing) == Replacement::Done)
            return;
        if (!existing)
            throw SaveFailed{}; // a new file needs the folder
    }
    writeInPlace(files, target, *oldContent, content);
}

} // namespace

std::optional<FilePath> saveFile(FileSystem& files, const FilePath& path,
                                 const std::function<std::string(std::string_view current)>& edit)
{
    try {
        auto target = files.resolveLinks(path);
        if (!target)
            return std::nullopt;
        const std::optional<std::string> oldContent = currentContent(files, *target);
        save(files, *target, oldContent, edit(oldContent.value_or("")));
        return target;
    } catch (const SaveFailed&) {
        return std::nullopt;
    }
}

void removeStaleTemporaries(FileSystem& files, const FilePath& target)
{
    for (const FilePath& entry : files.entriesBeside(target)) {
        const auto owner = temporaryNameOwner(entry, target);
        if (!owner || files.processIsRunning(*owner))
            continue;
        files.removeIfRegularFile(entry);
    }
}

} // namespace nocturo
