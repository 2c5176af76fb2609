#include "errors.h"
#include "ini_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using nocturo::IniFile;

#ifdef _WIN32
constexpr const char* kNewFileLineEnd = "\r\n";
#else
constexpr const char* kNewFileLineEnd = "\n";
#endif

// A fresh directory of its own for each test, removed afterwards.
class TempDirectory {
public:
    TempDirectory()
    {
        std::random_device random;
        for (;;) {
            path_ = fs::temp_directory_path() / ("nocturo-ini-" + std::to_string(random()));
            if (fs::create_directory(path_))
                break;
        }
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> entriesOf(const fs::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

class IniFileTest : public testing::Test {
protected:
    TempDirectory dir;
    fs::path settingsPath = dir.path() / "nocturo.INI";
};

// ---- Reading files written by hand.

constexpr const char* kFallback = "<fallback>";

struct ReadCase {
    const char* name;
    std::string content;
    std::string key;
    std::string expected; // kFallback when the key is not found
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniFileRead : public IniFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(IniFileRead, ReadsWhatTheUserMeant)
{
    writeBytes(settingsPath, GetParam().content);
    EXPECT_EQ(IniFile(settingsPath).readString("Settings", GetParam().key, kFallback),
              GetParam().expected);
}

const std::string kLongValue(3000, 'v');

INSTANTIATE_TEST_SUITE_P(
    HandWrittenFiles, IniFileRead,
    testing::Values(
        ReadCase{"Plain", "[Settings]\nHH=5\n", "HH", "5"},
        ReadCase{"NamesIgnoreCase", "[sETTINGS]\nhh=5\n", "HH", "5"},
        ReadCase{"BlanksAroundNamesAndValue", " [ Settings ]\t\n \t HH \t=\t 5 \t\n", "HH", "5"},
        ReadCase{"InnerBlanksAndEqualsKept", "[Settings]\nHH=a = b\n", "HH", "a = b"},
        ReadCase{"DoubleQuotes", "[Settings]\nHH=\" 5 \"\n", "HH", " 5 "},
        ReadCase{"SingleQuotes", "[Settings]\nHH='5'\n", "HH", "5"},
        ReadCase{"QuotesThatDoNotMatch", "[Settings]\nHH=\"5'\n", "HH", "\"5'"},
        ReadCase{"OpeningQuoteOnly", "[Settings]\nHH=\"5\n", "HH", "\"5"},
        ReadCase{"LoneQuote", "[Settings]\nHH=\"\n", "HH", "\""},
        ReadCase{"EmptyQuotes", "[Settings]\nHH=\"\"\n", "HH", ""},
        ReadCase{"CrLf", "[Settings]\r\nHH=5\r\nmm=6\r\n", "mm", "6"},
        ReadCase{"NoFinalLineEnd", "[Settings]\nHH=5", "HH", "5"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[Settings]\nHH=5\n", "HH", "5"},
        ReadCase{"CommentsSkipped", "[Settings]\n;HH=1\n \t; HH=2\nHH=3\n", "HH", "3"},
        ReadCase{"UnknownLinesSkipped", "[Settings]\ngarbage\n[unclosed\nHH\nHH=4\n", "HH", "4"},
        ReadCase{"FirstKeyWins", "[Settings]\nHH=1\nhh=2\n", "HH", "1"},
        ReadCase{"OtherSectionsIgnored", "[Other]\nHH=1\n[Settings]\nHH=2\n[More]\nHH=3\n", "HH",
                 "2"},
        ReadCase{"KeyOfALaterSection", "[Settings]\n[Other]\nHH=1\n", "HH", kFallback},
        ReadCase{"KeyBeforeAnySection", "HH=1\n[Settings]\n", "HH", kFallback},
        // Only the first section of a name counts, for reads and writes alike.
        ReadCase{"RepeatedSection", "[Settings]\nmm=1\n[Settings]\nHH=2\n", "HH", kFallback},
        ReadCase{"LongerKeyIsAnotherKey", "[Settings]\nHHH=1\nH=2\n", "HH", kFallback},
        ReadCase{"MissingSection", "[Other]\nHH=1\n", "HH", kFallback},
        ReadCase{"EmptyFile", "", "HH", kFallback},
        ReadCase{"EmptyValue", "[Settings]\nHH=\n", "HH", ""},
        ReadCase{"BlankValue", "[Settings]\nHH= \t \n", "HH", ""},
        ReadCase{"LongValueCut", "[Settings]\nHH=" + kLongValue + "\n", "HH",
                 kLongValue.substr(0, 2047)}),
    [](const testing::TestParamInfo<ReadCase>& param) { return param.param.name; });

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
    writeBytes(settingsPath, c.value ? std::string("[Settings]\nv=") + c.value + "\n" : "");
    const IniFile ini(settingsPath);
    EXPECT_EQ(ini.readInteger("Settings", "v", 9), c.integerWithFallback9);
    EXPECT_EQ(ini.readBool("Settings", "v", false), c.boolWithFallbackFalse);
    EXPECT_EQ(ini.readBool("Settings", "v", true), c.boolWithFallbackTrue);
}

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
    const IniFile ini(settingsPath);
    EXPECT_EQ(ini.readString("Settings", "HH", "0"), "0");
    EXPECT_EQ(ini.readInteger("Settings", "mode", 0), 0);
    EXPECT_FALSE(ini.readBool("Settings", "Countdown", false));
    EXPECT_TRUE(entriesOf(dir.path()).empty());

    const IniFile inMissingDirectory(dir.path() / "missing" / "nocturo.INI");
    EXPECT_EQ(inMissingDirectory.readString("Settings", "HH", "0"), "0");
    EXPECT_TRUE(entriesOf(dir.path()).empty());
}

TEST_F(IniFileTest, ADirectoryInTheFilesPlaceReadsTheFallback)
{
    fs::create_directory(settingsPath);
    EXPECT_EQ(IniFile(settingsPath).readString("Settings", "HH", "0"), "0");
}

// ---- Writing one key.

struct WriteCase {
    const char* name;
    std::string before;
    std::string key;
    std::string value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniFileWrite : public IniFileTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(IniFileWrite, ChangesOnlyThatKeysLine)
{
    const WriteCase& c = GetParam();
    writeBytes(settingsPath, c.before);
    IniFile ini(settingsPath);
    ini.writeString("Settings", c.key, c.value);
    EXPECT_EQ(readBytes(settingsPath), c.after);
    EXPECT_EQ(ini.readString("Settings", c.key, kFallback), c.value);
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"nocturo.INI"});
}

INSTANTIATE_TEST_SUITE_P(
    Edits, IniFileWrite,
    testing::Values(
        WriteCase{"UpdateKeepsOtherLines",
                  "; my settings\n[Settings]\n  hh = 5 ; five\nmm=1\n\n[Other]\nHH=value\n", "HH",
                  "7", "; my settings\n[Settings]\nHH=7\nmm=1\n\n[Other]\nHH=value\n"},
        WriteCase{"UpdateKeepsCrLf", "[Settings]\r\nHH=5\r\nmm=1\r\n", "mm", "2",
                  "[Settings]\r\nHH=5\r\nmm=2\r\n"},
        WriteCase{"UpdateFirstOfTwo", "[Settings]\nHH=1\nHH=2\n", "HH", "3",
                  "[Settings]\nHH=3\nHH=2\n"},
        WriteCase{"UpdateLastLineWithoutLineEnd", "[Settings]\nHH=5", "HH", "6",
                  "[Settings]\nHH=6"},
        WriteCase{"UpdateKeepsByteOrderMark", "\xEF\xBB\xBF[Settings]\nHH=5\n", "HH", "6",
                  "\xEF\xBB\xBF[Settings]\nHH=6\n"},
        WriteCase{"AddAfterLastKeyBeforeNextSection",
                  "[Settings]\nHH=5\n; about Other\n\n[Other]\nx=1\n", "mm", "1",
                  "[Settings]\nHH=5\nmm=1\n; about Other\n\n[Other]\nx=1\n"},
        WriteCase{"AddToEmptySection", "[Settings]\n\n[Other]\n", "mm", "1",
                  "[Settings]\nmm=1\n\n[Other]\n"},
        WriteCase{"AddKeepsCrLf", "[Settings]\r\nHH=5\r\n", "ss", "3",
                  "[Settings]\r\nHH=5\r\nss=3\r\n"},
        WriteCase{"AddAfterLastLineWithoutLineEnd", "[Settings]\r\nHH=5", "mm", "1",
                  "[Settings]\r\nHH=5\r\nmm=1\r\n"},
        WriteCase{"AddToFirstOfRepeatedSections", "[Settings]\nHH=1\n[Settings]\nmm=2\n", "mm", "3",
                  "[Settings]\nHH=1\nmm=3\n[Settings]\nmm=2\n"},
        WriteCase{"AppendSection", "[Other]\nx=1\n", "mm", "1", "[Other]\nx=1\n[Settings]\nmm=1\n"},
        WriteCase{"AppendSectionKeepsCrLf", "; hi\r\n[Other]\r\nx=1", "mm", "1",
                  "; hi\r\n[Other]\r\nx=1\r\n[Settings]\r\nmm=1\r\n"},
        WriteCase{"EmptyFile", "", "mm", "1",
                  std::string("[Settings]") + kNewFileLineEnd + "mm=1" + kNewFileLineEnd}),
    [](const testing::TestParamInfo<WriteCase>& param) { return param.param.name; });

TEST_F(IniFileTest, SaveIntoMissingFileCreatesTheSectionAndReadsBack)
{
    IniFile ini(settingsPath);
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
    const IniFile reread(settingsPath);
    EXPECT_TRUE(reread.readBool("Settings", "Countdown", false));
    EXPECT_FALSE(reread.readBool("Settings", "AutoCountdown", true));
    EXPECT_EQ(reread.readString("Settings", "HH", "0"), "23");
    EXPECT_EQ(reread.readString("Settings", "ss", "0"), "59");
    EXPECT_EQ(reread.readInteger("Settings", "mode", 0), -1);
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"nocturo.INI"});
}

TEST_F(IniFileTest, WritingTheSameValueAgainChangesNoByte)
{
    writeBytes(settingsPath, "[Settings]\r\n HH = \"5\"\r\n\r\n[Other]\r\nx=1");
    IniFile ini(settingsPath);
    ini.writeInteger("Settings", "HH", 6);
    ini.writeInteger("Settings", "mm", 7);
    const std::string once = readBytes(settingsPath);
    ini.writeInteger("Settings", "HH", 6);
    ini.writeInteger("Settings", "mm", 7);
    EXPECT_EQ(readBytes(settingsPath), once);
}

enum class Obstacle { DirectoryInPlace, MissingDirectory, FileInPlaceOfDirectory };

class IniFileUnwritable : public IniFileTest, public testing::WithParamInterface<Obstacle> {};

TEST_P(IniFileUnwritable, ReportsTheFullPathAndLeavesEverythingAsItWas)
{
    fs::path target;
    switch (GetParam()) {
    case Obstacle::DirectoryInPlace:
        target = settingsPath;
        fs::create_directory(target);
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
    const std::set<std::string> entriesBefore = entriesOf(dir.path());

    IniFile ini(target);
    try {
        ini.writeString("Settings", "HH", "1");
        FAIL() << "the write did not fail";
    } catch (const nocturo::EIniFileException& error) {
        EXPECT_EQ(error.message(), "Unable to write to " + target.string());
    }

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

#ifdef __linux__
// Sets or clears the immutable flag: not even root may replace such a file.
bool setImmutable(const fs::path& path, bool immutable)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// The one failure that comes after the temporary file exists: the rename over the old file.
TEST_F(IniFileTest, AFailedReplaceKeepsTheOldFileAndRemovesTheTemporaryFile)
{
    const std::string before = "[Settings]\r\nHH=5\r\n";
    writeBytes(settingsPath, before);
    if (!setImmutable(settingsPath, true))
        GTEST_SKIP() << "this file system cannot mark a file immutable";
    struct Unlock {
        const fs::path& path;
        ~Unlock() { setImmutable(path, false); }
    } unlock{settingsPath};

    IniFile ini(settingsPath);
    try {
        ini.writeString("Settings", "HH", "6");
        FAIL() << "the write did not fail";
    } catch (const nocturo::EIniFileException& error) {
        EXPECT_EQ(error.message(), "Unable to write to " + settingsPath.string());
    }
    EXPECT_EQ(readBytes(settingsPath), before);
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"nocturo.INI"});
}
#endif

#ifndef _WIN32
TEST_F(IniFileTest, KeepsThePermissionBitsOfTheOldFile)
{
    writeBytes(settingsPath, "[Settings]\nHH=5\n");
    fs::permissions(settingsPath,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    IniFile(settingsPath).writeString("Settings", "HH", "6");
    EXPECT_EQ(fs::status(settingsPath).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, WritesThroughASymbolicLink)
{
    const fs::path real = dir.path() / "real.INI";
    writeBytes(real, "[Settings]\nHH=5\n");
    fs::create_symlink(real, settingsPath);
    IniFile(settingsPath).writeString("Settings", "HH", "6");
    EXPECT_TRUE(fs::is_symlink(settingsPath));
    EXPECT_EQ(readBytes(real), "[Settings]\nHH=6\n");
}
#endif

} // namespace
