/*
 * Exercises IniFile against the platform's own file system, from lenient reading through
 * single-key edits to saves that meet links, permissions and leftover files. The simpler tests put
 * exact bytes in a temporary directory, call IniFile, then compare the bytes and entry names found
 * afterwards. The file-system cases pass through one pipeline: a prepare function fills a
 * CaseFolder or gives a reason to skip, one key is saved, and a snapshot of the whole folder is
 * compared with the expected one. On POSIX that save may run in a forked child that has given up
 * root, with the result coming back as the exit status.
 */
#include "errors.h"
#include "ini_file.h"
#include "platform.h"
#include "profile_text_cases.h"
#include "temp_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace {

namespace fs = std::filesystem;
using nocturo::IniFile;

nocturo::FileSystem& systemFiles()
{
    return nocturo::platform::fileSystem();
}

using nocturo::testing::kFallback;
using nocturo::testing::kNewFileLineEnd;
using nocturo::testing::kReadCases;
using nocturo::testing::kWriteCases;
using nocturo::testing::readBytes;
using nocturo::testing::ReadCase;
using nocturo::testing::TempDirectory;
using nocturo::testing::writeBytes;
using nocturo::testing::WriteCase;

// Lists one level only, without contents. A set makes the comparison independent of the order in
// which the directory is walked, and a missing directory throws instead of looking empty.
std::set<std::string> entriesOf(const fs::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

class IniFileTest : public testing::Test {
protected:
    // Must stay declared before settingsPath, whose initialiser already calls dir.path(); members
    // are initialised in declaration order.
    TempDirectory dir;
    fs::path settingsPath = dir.path() / "nocturo.INI";
};

// ---- Reading files written by hand.

class IniFileRead : public IniFileTest, public testing::WithParamInterface<ReadCase> {};

// Each case gives the whole content of the file and the key to look up in Settings. Because
// kFallback is passed as the default, a case can also state that the key must not be found.
TEST_P(IniFileRead, ReadsWhatTheUserMeant)
{
    writeBytes(settingsPath, GetParam().content);
    EXPECT_EQ(
        IniFile(settingsPath, systemFiles()).readString("Settings", GetParam().key, kFallback),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(HandWrittenFiles, IniFileRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& param) {
                             // GoogleTest builds the test's name from this, so case names must be
                             // unique and made of letters, digits and underscores.
                             return param.param.name;
                         });

// One text after "v=" with its three expected readings. Reading the bool with both fallbacks tells
// a parsed value from a default: "2" gives true both times, while "yes" gives false and then true,
// so it was not understood.
struct NumberCase {
    const char* value; // nullptr: the key is absent
    std::int32_t integerWithFallback9;
    bool boolWithFallbackFalse;
    bool boolWithFallbackTrue;
};

class IniFileReadNumber : public IniFileTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(IniFileReadNumber, IsLenient)
{
    const NumberCase& c = GetParam();
    // A null value leaves the file empty, without even a section, whereas "" writes "v=" with
    // nothing after it. Both are expected to read as the fallback 9.
    writeBytes(settingsPath, c.value ? std::string("[Settings]\nv=") + c.value + "\n" : "");
    const IniFile ini(settingsPath, systemFiles());
    EXPECT_EQ(ini.readInteger("Settings", "v", 9), c.integerWithFallback9);
    EXPECT_EQ(ini.readBool("Settings", "v", false), c.boolWithFallbackFalse);
    EXPECT_EQ(ini.readBool("Settings", "v", true), c.boolWithFallbackTrue);
}

// A number must be valid to its end: "7a" gives the fallback 9, not 7. Leading blanks and
// surrounding quotes are dropped, and both 0x and $ introduce hexadecimal, so "$A" in quotes reads
// as 10. A bool is the same integer compared with zero, which is why -1 is true and the word
// "true" is only a fallback.
INSTANTIATE_TEST_SUITE_P(
    Values, IniFileReadNumber,
    testing::Values(NumberCase{"0", 0, false, false}, NumberCase{"1", 1, true, true},
                    NumberCase{"2", 2, true, true}, NumberCase{"-1", -1, true, true},
                    NumberCase{"0x10", 16, true, true}, NumberCase{"\"$A\"", 10, true, true},
                    NumberCase{"  7", 7, true, true}, NumberCase{"yes", 9, false, true},
                    NumberCase{"true", 9, false, true}, NumberCase{"7a", 9, false, true},
                    NumberCase{"", 9, false, true}, NumberCase{nullptr, 9, false, true}));

TEST_F(IniFileTest, ReadingNeverCreatesTheFile)
{
    const IniFile ini(settingsPath, systemFiles());
    EXPECT_EQ(ini.readString("Settings", "HH", "0"), "0");
    EXPECT_EQ(ini.readInteger("Settings", "mode", 0), 0);
    EXPECT_FALSE(ini.readBool("Settings", "Countdown", false));
    EXPECT_TRUE(entriesOf(dir.path()).empty());

    // Here the parent folder does not exist either. The directory must still be empty afterwards,
    // so a read may create neither the file nor the folder "missing".
    const IniFile inMissingDirectory(dir.path() / "missing" / "nocturo.INI", systemFiles());
    EXPECT_EQ(inMissingDirectory.readString("Settings", "HH", "0"), "0");
    EXPECT_TRUE(entriesOf(dir.path()).empty());
}

TEST_F(IniFileTest, ADirectoryInTheFilesPlaceReadsTheFallback)
{
    // On POSIX a directory can be opened for reading and fails only at the first read, so this
    // covers a failure later than that of a missing file.
    fs::create_directory(settingsPath);
    EXPECT_EQ(IniFile(settingsPath, systemFiles()).readString("Settings", "HH", "0"), "0");
}

#ifndef _WIN32
// Opening a FIFO waits for a writer unless told not to: neither call may hang.
TEST_F(IniFileTest, AFifoInTheFilesPlaceReadsTheFallbackAndRefusesTheWrite)
{
    // Asserted, because without the FIFO the path would simply be missing and the write below
    // would rightly succeed by creating a file.
    ASSERT_EQ(::mkfifo(settingsPath.c_str(), 0600), 0);
    IniFile ini(settingsPath, systemFiles());
    EXPECT_EQ(ini.readString("Settings", "HH", "0"), "0");
    EXPECT_THROW(ini.writeString("Settings", "HH", "1"), nocturo::EIniFileException);
    // Looks at the entry itself without opening it. Any other type would mean that the refused
    // write had replaced the FIFO with a regular file.
    EXPECT_EQ(fs::symlink_status(settingsPath).type(), fs::file_type::fifo);
}
#endif

// ---- Writing one key.

class IniFileWrite : public IniFileTest, public testing::WithParamInterface<WriteCase> {};

// The bytes are compared first, so that an edit which reads back correctly but disturbs another
// line still fails. The value is then read through the same object that wrote it.
TEST_P(IniFileWrite, ChangesOnlyThatKeysLine)
{
    const WriteCase& c = GetParam();
    writeBytes(settingsPath, c.before);
    IniFile ini(settingsPath, systemFiles());
    ini.writeString("Settings", c.key, c.value);
    EXPECT_EQ(readBytes(settingsPath), c.after);
    EXPECT_EQ(ini.readString("Settings", c.key, kFallback), c.value);
    // The exact set of names also proves that no temporary file stays behind after a successful
    // save.
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"nocturo.INI"});
}

INSTANTIATE_TEST_SUITE_P(Edits, IniFileWrite, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& param) {
                             return param.param.name;
                         });

// Starts with no file and pins the whole text: the section header comes once, keys follow in the
// order they were written, and bools are stored as 1 and 0.
TEST_F(IniFileTest, SaveIntoMissingFileCreatesTheSectionAndReadsBack)
{
    IniFile ini(settingsPath, systemFiles());
    ini.writeBool("Settings", "Countdown", true);
    ini.writeBool("Settings", "AutoCountdown", false);
    ini.writeString("Settings", "HH", "23");
    ini.writeString("Settings", "mm", "0");
    ini.writeString("Settings", "ss", "59");
    ini.writeInteger("Settings", "mode", -1);

    const std::string nl = kNewFileLineEnd;
    EXPECT_EQ(readBytes(settingsPath), "[Settings]" + nl + "Countdown=1" + nl + "AutoCountdown=0" +
                                           nl + "HH=23" + nl + "mm=0" + nl + "ss=59" + nl +
                                           "mode=-1" + nl);
    // A second object has to get its values from the disk. Each fallback below differs from the
    // value expected, so a key that was not found cannot pass unnoticed.
    const IniFile reread(settingsPath, systemFiles());
    EXPECT_TRUE(reread.readBool("Settings", "Countdown", false));
    EXPECT_FALSE(reread.readBool("Settings", "AutoCountdown", true));
    EXPECT_EQ(reread.readString("Settings", "HH", "0"), "23");
    EXPECT_EQ(reread.readString("Settings", "ss", "0"), "59");
    EXPECT_EQ(reread.readInteger("Settings", "mode", 0), -1);
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"nocturo.INI"});
}

TEST_F(IniFileTest, WritingTheSameValueAgainChangesNoByte)
{
    // Mixes CRLF line ends, blanks around the key, a quoted value and a last line without a line
    // end, the details a rewrite could alter. HH exists and gets replaced, while mm is missing and
    // gets inserted, so both kinds of edit are repeated.
    writeBytes(settingsPath, "[Settings]\r\n HH = \"5\"\r\n\r\n[Other]\r\nx=1");
    IniFile ini(settingsPath, systemFiles());
    ini.writeInteger("Settings", "HH", 6);
    ini.writeInteger("Settings", "mm", 7);
    // Taken after the first round, since that one is meant to change the file. Only the second
    // round, with equal values, must leave each byte alone; a second mm line, for example, would
    // show here.
    const std::string once = readBytes(settingsPath);
    ini.writeInteger("Settings", "HH", 6);
    ini.writeInteger("Settings", "mm", 7);
    EXPECT_EQ(readBytes(settingsPath), once);
}

// What stands in the way of the write: a folder with the file's own name, a parent folder that
// does not exist, or a regular file where the parent folder should be.
enum class Obstacle { DirectoryInPlace, MissingDirectory, FileInPlaceOfDirectory };

class IniFileUnwritable : public IniFileTest, public testing::WithParamInterface<Obstacle> {};

TEST_P(IniFileUnwritable, ReportsTheFullPathAndLeavesEverythingAsItWas)
{
    fs::path target;
    switch (GetParam()) {
    case Obstacle::DirectoryInPlace:
        target = settingsPath;
        fs::create_directory(target);
        // Gives the folder some content, so that the checks at the end can tell the original
        // folder from an emptied or recreated one.
        writeBytes(target / "inside", "kept");
        break;
    case Obstacle::MissingDirectory:
        target = dir.path() / "missing" / "nocturo.INI";
        break;
    case Obstacle::FileInPlaceOfDirectory:
        writeBytes(dir.path() / "plain", "kept");
        target = dir.path() / "plain" / "nocturo.INI";
        break;
    }
    // Taken once the obstacle is in place and before the write, so the comparison shows only what
    // the write did. It holds top-level names alone, which is why the contents are checked
    // separately below.
    const std::set<std::string> entriesBefore = entriesOf(dir.path());

    IniFile ini(target, systemFiles());
    try {
        ini.writeString("Settings", "HH", "1");
        // Reached only when no exception was thrown; FAIL records the failure and returns from the
        // test.
        FAIL() << "the write did not fail";
    } catch (const nocturo::EIniFileException& error) {
        EXPECT_EQ(error.message(), "Unable to write to " + target.string());
    }

    // With a missing directory this also shows that the failed write did not create the parent
    // folder.
    EXPECT_EQ(entriesOf(dir.path()), entriesBefore);
    if (GetParam() == Obstacle::DirectoryInPlace) {
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_EQ(entriesOf(target), std::set<std::string>{"inside"});
        EXPECT_EQ(readBytes(target / "inside"), "kept");
    }
    if (GetParam() == Obstacle::FileInPlaceOfDirectory) {
        EXPECT_EQ(readBytes(dir.path() / "plain"), "kept");
    }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, IniFileUnwritable,
                         testing::Values(Obstacle::DirectoryInPlace, Obstacle::MissingDirectory,
                                         Obstacle::FileInPlaceOfDirectory));

// A folder named beyond ASCII, as users' folders often are: the file is found and
// written there, and a failure names it in UTF-8.
TEST_F(IniFileTest, FolderNamedBeyondAsciiIsReadWrittenAndNamed)
{
    const fs::path folder = dir.path() / fs::path(u8"Strumenti à Niccolò");
    fs::create_directory(folder);
    const fs::path file = folder / "nocturo.INI";
    IniFile(file, systemFiles()).writeString("Settings", "HH", "7");
    EXPECT_EQ(readBytes(file),
              std::string("[Settings]") + kNewFileLineEnd + "HH=7" + kNewFileLineEnd);
    EXPECT_EQ(IniFile(file, systemFiles()).readString("Settings", "HH", "0"), "7");

    const fs::path blocked = folder / u8"già.INI";
    fs::create_directory(blocked);
    // The expected message is built from UTF-8 instead of path::string(), which on Windows yields
    // the narrow native encoding. The characters are char8_t, so they are copied one by one into
    // an ordinary string.
    const std::u8string utf8 = blocked.u8string();
    try {
        IniFile(blocked, systemFiles()).writeString("Settings", "HH", "1");
        FAIL() << "the write did not fail";
    } catch (const nocturo::EIniFileException& error) {
        EXPECT_EQ(error.message(), "Unable to write to " + std::string(utf8.begin(), utf8.end()));
    }
}

// ---- The file system around the file: what a save may change, and what it must leave.

const std::string kBefore = "[Settings]\nHH=5\n";
// kBefore after saveOneKey has set HH to 7. Only the digit differs, so a changed line end or a
// lost line would show in a snapshot.
const std::string kAfter = "[Settings]\nHH=7\n";

// Every entry of a folder by name: a file's bytes, "-> target" for a symbolic link,
// "<folder>" for a folder. The folder's path and the two process ids of a case read
// as {dir}, {dead} and {live}, so that the expected entries can be written down.
using Snapshot = std::map<std::string, std::string>;

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" turns "aba" into "aabaa" and stops. The searched text must not
// be empty, since an empty one is found at each position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Windows reports a process that never was like one that has ended; on Linux the
// id of a child that was reaped is a process that has really ended.
unsigned long endedProcessId()
{
#ifdef _WIN32
    return 999999996;
#else
    // The child leaves through _exit, which skips the exit handlers and output buffers it
    // inherited from the test program.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    // Waiting is what really frees the id. Until then the ended child remains as a zombie, and its
    // id still counts as an existing process.
    waitpid(child, nullptr, 0);
    return static_cast<unsigned long>(child);
#endif
}

unsigned long thisProcessId()
{
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

#ifdef __linux__
// Sets or clears the immutable flag: not even root may change such a file, nor add
// an entry to such a folder.
bool setImmutable(const fs::path& path, bool immutable)
{
    // Read-only is enough for the flag calls, and it is the only way to open a folder or a file
    // that is already immutable.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first and only the one bit is changed, so the file's other flags
    // survive. Setting the bit needs a file system that supports it and a privilege that ordinary
    // users lack; either failure returns false.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
#endif

// A folder that a case fills, with the settings file's path in it. Flags that would
// keep the folder from being removed are undone first.
class CaseFolder {
public:
    // Declared first so that it is destroyed last: the destructor's body lifts the flags and
    // permissions before TempDirectory goes away. It must also exist before settingsPath is
    // initialised from it.
    TempDirectory dir;
    fs::path settingsPath = dir.path() / "nocturo.INI";
    std::string deadProcess = std::to_string(endedProcessId());
    std::string liveProcess = std::to_string(thisProcessId());

    CaseFolder() = default;
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;
    // Flags are cleared before the permissions, because the mode of an immutable folder cannot be
    // changed. Owner rights are then added back, as writableFileInReadOnlyFolder takes away the
    // write right that removing entries needs. The error_code overload keeps a failure here from
    // throwing out of the destructor.
    ~CaseFolder()
    {
#ifdef __linux__
        for (const fs::path& path : immutable_)
            setImmutable(path, false);
#endif
#ifdef _WIN32
        for (const fs::path& path : readOnly_)
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
        std::error_code ignored;
        fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    void write(const std::string& name, const std::string& bytes)
    {
        writeBytes(dir.path() / name, bytes);
    }

    // Empty when done, else why this system cannot.
    std::string makeImmutable([[maybe_unused]] const fs::path& path)
    {
#ifdef __linux__
        if (!setImmutable(path, true))
            return "the file system of " + dir.path().string() + " has no immutable flag";
        // Recorded only after the flag was really set, so the destructor undoes just what this
        // object did.
        immutable_.push_back(path);
        return {};
#else
        return "no immutable flag on this system";
#endif
    }

    // The Windows counterpart of makeImmutable, with the same contract: an empty string means
    // done, and other text becomes the reason for skipping the case.
    std::string makeReadOnlyAttribute([[maybe_unused]] const fs::path& path)
    {
#ifdef _WIN32
        if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY))
            return "cannot set the read-only attribute";
        readOnly_.push_back(path);
        return {};
#else
        return "no read-only attribute on this system";
#endif
    }

    [[nodiscard]] Snapshot snapshot() const
    {
        const auto placeholders = [this](std::string text) {
            // The folder's path is replaced first. If it happened to contain the digits of a
            // process id, replacing the id first would alter the path and {dir} would no longer
            // match.
            text = replaceAll(std::move(text), dir.path().generic_string(), "{dir}");
            text = replaceAll(std::move(text), deadProcess, "{dead}");
            return replaceAll(std::move(text), liveProcess, "{live}");
        };
        Snapshot entries;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            std::string content;
            // Links must be tested first, because is_directory follows them: a link to a folder
            // would pass for a folder, and a dangling one would be read as a file.
            if (entry.is_symlink())
                content = "-> " + placeholders(fs::read_symlink(entry.path()).generic_string());
            else if (entry.is_directory())
                content = "<folder>";
            else
                content = readBytes(entry.path());
            // Names are relative and use forward slashes on each platform, as in "kept/real.INI".
            // Names and link targets get placeholders, while file contents are kept byte for byte.
            entries[placeholders(entry.path().lexically_relative(dir.path()).generic_string())] =
                content;
        }
        return entries;
    }

private:
    std::vector<fs::path> immutable_;
    std::vector<fs::path> readOnly_;
};

// NormalUser marks the cases that rest on permission bits or file ownership, which do not hold
// root back.
enum class Who { ThisProcess, NormalUser };

// The table below fills these fields by position, so their order matters. The snapshot is compared
// after a refusal too, where it describes the folder exactly as prepare left it.
struct FileSystemCase {
    const char* name;
    // Fills the folder; returns why this system cannot, or nothing.
    std::string (*prepare)(CaseFolder&);
    Who who;
    bool saved; // else refused with "Unable to write to <path>"
    Snapshot after;
    // Checks what the folder's bytes do not show, when not null.
    void (*alsoCheck)(const CaseFolder&) = nullptr;
};

// GoogleTest finds this through the parameter's type and prints the case's name instead of the raw
// bytes of the struct. It has to stay in the same namespace as FileSystemCase.
void PrintTo(const FileSystemCase& c, std::ostream* os)
{
    *os << c.name;
}

// The values also serve as the child's exit status, 0 to 2 in this order, and must stay clear of
// the 10 that reports a failed change of user.
enum class SaveResult { Saved, Refused, OtherError };

// A refusal counts only with the exact message and full path; the same exception with other text
// becomes OtherError, which no case expects.
SaveResult saveOneKey(const fs::path& settingsPath)
{
    try {
        IniFile(settingsPath, systemFiles()).writeString("Settings", "HH", "7");
        return SaveResult::Saved;
    } catch (const nocturo::EIniFileException& error) {
        return error.message() == "Unable to write to " + settingsPath.string()
                   ? SaveResult::Refused
                   : SaveResult::OtherError;
    }
}

#ifndef _WIN32
// Saves as the user "nobody" in a child process when this one runs as root (for whom
// permission bits stop nothing), else as this process's own user.
std::optional<SaveResult> saveOneKeyAsNormalUser(const fs::path& settingsPath,
                                                 std::string& skipReason)
{
    // A process that is not root is already bound by permission bits, so it saves directly and
    // needs no child.
    if (geteuid() != 0)
        return saveOneKey(settingsPath);
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        skipReason = "running as root and there is no user 'nobody' to run the save as";
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        // The order is essential: supplementary groups and the group id go first, since after
        // setuid the process no longer has the right to change them. Leftover groups of root could
        // otherwise grant access that the case means to deny.
        if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0)
            _exit(10);
        // Carries the SaveResult to the parent as the exit status, without running the test
        // program's exit handlers in the child.
        _exit(static_cast<int>(saveOneKey(settingsPath)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status to convert, and 10 means that no save was
    // tried. Both give no result, and the caller skips the case with this reason.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 10) {
        skipReason = "could not drop privileges to the user 'nobody'";
        return std::nullopt;
    }
    return static_cast<SaveResult>(WEXITSTATUS(status));
}
#endif

class IniFileOnFileSystem : public testing::TestWithParam<FileSystemCase> {};

TEST_P(IniFileOnFileSystem, SavesOrRefusesAndLeavesTheRestOfTheFolder)
{
    const FileSystemCase& c = GetParam();
#ifdef _WIN32
    if (c.who == Who::NormalUser)
        GTEST_SKIP() << "permission bits: no such thing on Windows";
#endif
    CaseFolder folder;
    // The reason from prepare becomes the skip message. The folder already exists by then, and its
    // destructor still undoes whatever prepare managed to change.
    if (const std::string reason = c.prepare(folder); !reason.empty())
        GTEST_SKIP() << reason;

    std::optional<SaveResult> result;
    if (c.who == Who::ThisProcess) {
        result = saveOneKey(folder.settingsPath);
    } else {
#ifndef _WIN32
        std::string reason;
        result = saveOneKeyAsNormalUser(folder.settingsPath, reason);
        if (!result)
            GTEST_SKIP() << reason;
#endif
    }

    // A result is present here on each path: the case for a normal user was skipped on Windows at
    // the top, and elsewhere an empty result has just been skipped.
    EXPECT_EQ(*result, c.saved ? SaveResult::Saved : SaveResult::Refused);
    EXPECT_EQ(folder.snapshot(), c.after);
    if (c.alsoCheck)
        c.alsoCheck(folder);
}

// ---- The cases' folders. Each returns why this system cannot make it, or nothing.

constexpr auto kReadWriteForAll = fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::others_read | fs::perms::others_write;

// The folder itself stays writable, so a temporary file could be created next to the settings but
// not renamed over them. The expected snapshot demands that nothing of such an attempt remains.
std::string immutableFile(CaseFolder& f)
{
    f.write("nocturo.INI", kBefore);
    return f.makeImmutable(f.settingsPath);
}

std::string readOnlyAttribute(CaseFolder& f)
{
    f.write("nocturo.INI", kBefore);
    return f.makeReadOnlyAttribute(f.settingsPath);
}

std::string readOnlyModeInWritableFolder(CaseFolder& f)
{
    f.write("nocturo.INI", kBefore);
    fs::permissions(f.settingsPath,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // With a writable folder, POSIX would allow a rename over the file whatever the file's own
    // mode says. The refusal therefore has to come from respecting that mode, not from a failing
    // rename.
    fs::permissions(f.dir.path(), fs::perms::all);
    return {};
}

std::string writableFileInImmutableFolder(CaseFolder& f)
{
    f.write("nocturo.INI", kBefore);
    f.write("notes.txt", "mine");
    // The flag comes last, since no file can be added afterwards. It blocks creating, renaming and
    // removing entries, yet the content of an existing file can still be written, so the save has
    // to happen in place.
    return f.makeImmutable(f.dir.path());
}

std::string writableFileInReadOnlyFolder(CaseFolder& f)
{
    f.write("nocturo.INI", kBefore);
    fs::permissions(f.settingsPath, kReadWriteForAll);
    // Set after the file exists, because this mode (0505) also stops an ordinary owner from adding
    // entries. The file stays writable for its owner and for others, so the save works whether it
    // runs as "nobody" or as this process's user.
    fs::permissions(f.dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    return {};
}

// A file of this process's user, written by another one ("nobody" when this is root).
std::string otherUsersWritableFile(CaseFolder& f)
{
    f.write("nocturo.INI", kBefore);
    fs::permissions(f.settingsPath, kReadWriteForAll);
    // The open folder would allow a temporary file, but "nobody" cannot hand that file to its
    // former owner. Replacing the old file would thus change the owner, which
    // ownerIsThisProcesssUser looks for.
    fs::permissions(f.dir.path(), fs::perms::all);
    return {};
}

// Ownership does not appear in a snapshot, so it is checked here. This process created the file,
// so its effective user must still own it after the child's save.
void ownerIsThisProcesssUser([[maybe_unused]] const CaseFolder& f)
{
#ifndef _WIN32
    struct stat status {};
    ASSERT_EQ(::stat(f.settingsPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, geteuid()) << "the file changed its owner";
#endif
}

std::string symbolicLink([[maybe_unused]] CaseFolder& f, [[maybe_unused]] bool absolute)
{
#ifdef _WIN32
    return "symbolic links need a privilege on Windows";
#else
    fs::create_directory(f.dir.path() / "kept");
    f.write("kept/real.INI", kBefore);
    // The relative target is resolved from the link's own folder, not from the working directory.
    // A save that resolved it wrongly would miss kept/real.INI.
    fs::create_symlink(absolute ? f.dir.path() / "kept" / "real.INI" : fs::path("kept/real.INI"),
                       f.settingsPath);
    return {};
#endif
}

// A link to a file that is not there, or to itself.
std::string brokenSymbolicLink([[maybe_unused]] CaseFolder& f, [[maybe_unused]] const char* target)
{
#ifdef _WIN32
    return "symbolic links need a privilege on Windows";
#else
    // The target need not exist when a link is created. With "nocturo.INI" the link names itself,
    // so following it never reaches a file.
    fs::create_symlink(target, f.settingsPath);
    return {};
#endif
}

std::string danglingSymbolicLink(CaseFolder& f)
{
    // The folder "kept" is not created either, so the save cannot simply create the target; the
    // snapshot expects a regular file in the link's place.
    return brokenSymbolicLink(f, "kept/missing.INI");
}

std::string symbolicLinkLoop(CaseFolder& f)
{
    return brokenSymbolicLink(f, "nocturo.INI");
}

std::string relativeSymbolicLink(CaseFolder& f)
{
    return symbolicLink(f, false);
}

std::string absoluteSymbolicLink(CaseFolder& f)
{
    return symbolicLink(f, true);
}

std::string hardLink(CaseFolder& f)
{
    f.write("nocturo.INI", kBefore);
    // Both names share one file. Renaming a new file over nocturo.INI would leave backup.INI with
    // the old bytes, so the save must write into the existing file.
    fs::create_hard_link(f.settingsPath, f.dir.path() / "backup.INI");
    return {};
}

std::string staleTemporaries(CaseFolder& f)
{
    f.write("nocturo.INI", kBefore);
    const std::string& dead = f.deadProcess;
    const std::string& live = f.liveProcess;
    // The removable form is the settings name, a dot, the id of an ended process, a dash, a number
    // and ".tmp". With 123 as the ended id, nocturo.INI.123-17.tmp goes, while
    // nocturo.INI.0123-0.tmp stays because of its leading zero and nocturo.INI.123-x.tmp because x
    // is no number.
    const std::vector<std::string> names = {
        // The program's own, of an ended process: these two go.
        "nocturo.INI." + dead + "-0.tmp", "nocturo.INI." + dead + "-17.tmp",
        // Of a running process, and names that only look alike: these stay.
        "nocturo.INI." + live + "-0.tmp", "nocturo.INI." + dead + ".tmp",
        "nocturo.INI." + dead + "-0.tmp.bak", "nocturo.INI.0" + dead + "-0.tmp",
        "nocturo.INI." + dead + "-x.tmp", "nocturo.INI.-0.tmp", "other.INI." + dead + "-0.tmp",
        "nocturo.INI" + dead + "-0.tmp"};
    for (const std::string& name : names)
        f.write(name, "left");
    // Its name has the removable form, but it is a folder and must stay. Being empty, it would
    // vanish if the cleanup used a call that also removes empty folders.
    fs::create_directory(f.dir.path() / ("nocturo.INI." + dead + "-1.tmp"));
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileOnFileSystem,
    testing::Values(
        // A file the user may not write: refused, not a byte changed, no file left over.
        FileSystemCase{"ImmutableFile", immutableFile, Who::ThisProcess, false,
                       Snapshot{{"nocturo.INI", kBefore}}},
        FileSystemCase{"ReadOnlyAttribute", readOnlyAttribute, Who::ThisProcess, false,
                       Snapshot{{"nocturo.INI", kBefore}}},
        FileSystemCase{"ReadOnlyModeInWritableFolder", readOnlyModeInWritableFolder,
                       Who::NormalUser, false, Snapshot{{"nocturo.INI", kBefore}}},
        // A writable file in a folder that takes no new file: written in place.
        FileSystemCase{"WritableFileInImmutableFolder", writableFileInImmutableFolder,
                       Who::ThisProcess, true,
                       Snapshot{{"nocturo.INI", kAfter}, {"notes.txt", "mine"}}},
        FileSystemCase{"WritableFileInReadOnlyFolder", writableFileInReadOnlyFolder,
                       Who::NormalUser, true, Snapshot{{"nocturo.INI", kAfter}}},
        // A file whose owner this user cannot give to a new file: written in place.
        FileSystemCase{"OtherUsersWritableFile", otherUsersWritableFile, Who::NormalUser, true,
                       Snapshot{{"nocturo.INI", kAfter}}, ownerIsThisProcesssUser},
        // Links: a symbolic link stays as it was and its target is saved; every hard
        // link of the file sees the save.
        FileSystemCase{"RelativeSymbolicLink", relativeSymbolicLink, Who::ThisProcess, true,
                       Snapshot{{"nocturo.INI", "-> kept/real.INI"},
                                {"kept", "<folder>"},
                                {"kept/real.INI", kAfter}}},
        FileSystemCase{"AbsoluteSymbolicLink", absoluteSymbolicLink, Who::ThisProcess, true,
                       Snapshot{{"nocturo.INI", "-> {dir}/kept/real.INI"},
                                {"kept", "<folder>"},
                                {"kept/real.INI", kAfter}}},
        // A link to nothing is replaced like a missing file is created; a loop is refused.
        FileSystemCase{"DanglingSymbolicLink", danglingSymbolicLink, Who::ThisProcess, true,
                       Snapshot{{"nocturo.INI", kAfter}}},
        FileSystemCase{"SymbolicLinkLoop", symbolicLinkLoop, Who::ThisProcess, false,
                       Snapshot{{"nocturo.INI", "-> nocturo.INI"}}},
        FileSystemCase{"HardLink", hardLink, Who::ThisProcess, true,
                       Snapshot{{"nocturo.INI", kAfter}, {"backup.INI", kAfter}}},
        FileSystemCase{"StaleTemporaries", staleTemporaries, Who::ThisProcess, true,
                       Snapshot{{"nocturo.INI", kAfter},
                                {"nocturo.INI.{live}-0.tmp", "left"},
                                {"nocturo.INI.{dead}.tmp", "left"},
                                {"nocturo.INI.{dead}-0.tmp.bak", "left"},
                                {"nocturo.INI.0{dead}-0.tmp", "left"},
                                {"nocturo.INI.{dead}-x.tmp", "left"},
                                {"nocturo.INI.-0.tmp", "left"},
                                {"other.INI.{dead}-0.tmp", "left"},
                                {"nocturo.INI{dead}-0.tmp", "left"},
                                {"nocturo.INI.{dead}-1.tmp", "<folder>"}}}),
    [](const testing::TestParamInfo<FileSystemCase>& param) { return param.param.name; });

#ifndef _WIN32
// The renamed temporary file takes the old file's owner, group and mode; a file
// whose owner cannot be given away (see OtherUsersWritableFile) is written in place.
TEST(IniFileOwnership, KeepsOwnerGroupAndModeOfTheOldFile)
{
    CaseFolder folder;
    folder.write("nocturo.INI", kBefore);
    // Mode 0640 differs from the 0644 that a new file commonly gets under umask 022, so a mode
    // that was not carried over would show.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(folder.settingsPath, mode);
    struct stat before {};
    ASSERT_EQ(::stat(folder.settingsPath.c_str(), &before), 0);
    uid_t owner = before.st_uid;
    gid_t group = before.st_gid;
    // Only root may give a file away, so the stronger check runs just for root: the saving user
    // and the file's owner then differ. Otherwise the expected owner and group are those the file
    // had from the start.
    if (geteuid() == 0) {
        // As root: a file of another user, saved by root, stays that user's.
        if (const passwd* nobody = getpwnam("nobody")) {
            owner = nobody->pw_uid;
            group = nobody->pw_gid;
            ASSERT_EQ(::chown(folder.settingsPath.c_str(), owner, group), 0);
        }
    }

    ASSERT_EQ(saveOneKey(folder.settingsPath), SaveResult::Saved);
    struct stat after {};
    ASSERT_EQ(::stat(folder.settingsPath.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(fs::status(folder.settingsPath).permissions(), mode);
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at the comma inside the braces.
    EXPECT_EQ(folder.snapshot(), (Snapshot{{"nocturo.INI", kAfter}}));
}
#endif

} // namespace
