// The save's order of operations and every failure path, against a fake of the file
// operations that can make any one of them fail: a failed flush, a failed rename, a
// failed write in place are what real files cannot be made to do on demand.

#include "errors.h"
#include "file_save.h"
#include "ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace nocturo;

// Copies character by character into FilePath's own character type, so that the tests can write
// names as plain strings; textOf goes the other way.
FilePath pathOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Narrows each character to a char, which gives the name back unchanged as long as it is ASCII, as
// the names in these tests are.
std::string textOf(const FilePath& path)
{
    std::string text;
    for (const auto c : path)
        text.push_back(static_cast<char>(c));
    return text;
}

// The id the fake gives as its own. logName looks for it in temporary names, and runningProcesses
// holds it from the start.
constexpr unsigned long kThisProcess = 4242;
// Ends in the slash, so that nameOf gets the bare name by cutting off this many characters.
const std::string kFolder = "/folder/";
const std::string kFile = "nocturo.INI";

// Files in memory, in one folder. Every operation is logged as a line naming the
// operation and the file it acts on, the folder left out, temporary names as {tmp1},
// {tmp2}... in the order they are first used. A line in `failures` makes that
// operation fail, once.
class FakeFileSystem final : public FileSystem {
public:
    std::map<std::string, std::string> files;         // name -> bytes
    // Kept apart from `files`, so that a link replaced by a file can be told from a link left
    // alone.
    std::map<std::string, std::string> symbolicLinks; // name -> name of the target
    std::set<std::string> folders;                    // names of folders
    std::set<std::string> hardLinked;                 // names of files with other links
    std::set<unsigned long> runningProcesses{kThisProcess};
    bool folderRefusesNewFiles = false;
    // A multiset, so that the same line listed twice makes the operation fail on its first two
    // runs.
    std::multiset<std::string> failures;
    // What openExisting and createNew answer when their line is listed in `failures`. For a
    // creation, Exists makes the save try another temporary name, while Other ends it.
    OpenError failedOpenError = OpenError::Other;
    OpenError failedCreateError = OpenError::Exists;
    std::vector<std::string> log;

    // Fixed rather than the platform's own, so that the expected contents are the same bytes
    // wherever the tests run.
    [[nodiscard]] std::string_view newFileLineEnd() const override { return "\n"; }
    [[nodiscard]] std::string displayPath(const FilePath& path) const override
    {
        return textOf(path);
    }

    std::optional<FilePath> resolveLinks(const FilePath& path) override
    {
        if (!record("resolveLinks", path))
            return std::nullopt;
        // Follows a single link, not a chain. A name that is no link comes back as it was given.
        const auto link = symbolicLinks.find(nameOf(path));
        return link == symbolicLinks.end() ? path : pathOf(kFolder + link->second);
    }
    FileType typeOf(const FilePath& path) override
    {
        if (!record("typeOf", path))
            return FileType::Unknown;
        const std::string name = nameOf(path);
        // A folder answers Other, not None: with nothing there the save may make a new file, with
        // a folder there it must fail.
        if (folders.contains(name))
            return FileType::Other;
        return files.contains(name) ? FileType::Regular : FileType::None;
    }
    std::optional<std::string> read(const FilePath& path) override
    {
        // Logged before the lookup, so an attempt to read a missing file shows in the log too.
        if (!record("read", path) || !files.contains(nameOf(path)))
            return std::nullopt;
        return files[nameOf(path)];
    }
    OpenResult openExisting(const FilePath& path) override
    {
        if (!record("openExisting", path))
            return {-1, failedOpenError};
        if (!files.contains(nameOf(path)))
            return {-1, OpenError::NotFound};
        return {open(path)};
    }
    OpenResult createNew(const FilePath& path) override
    {
        if (!record("createNew", path))
            return {-1, failedCreateError};
        // Holds for any name, so trying another one does not help; that is what tells
        // FolderRefuses from Exists.
        if (folderRefusesNewFiles)
            return {-1, OpenError::FolderRefuses};
        // operator[] makes the empty entry that write then appends to, so the file exists from its
        // creation, even if nothing is written.
        files[nameOf(path)];
        return {open(path)};
    }
    std::optional<ExistingFile> describe(FileHandle file) override
    {
        // `at` throws for a handle that is not open, so using a file after its close makes the
        // test fail instead of going unnoticed.
        if (!record("describe", openFiles_.at(file)))
            return std::nullopt;
        return ExistingFile{.hasOtherNames = hardLinked.contains(nameOf(openFiles_.at(file)))};
    }
    bool takeOver(FileHandle file, const FilePath& path, const ExistingFile&) override
    {
        // Handle and path must name the same file, or the owner would be given to another one.
        EXPECT_EQ(openFiles_.at(file), path);
        return record("takeOver", path);
    }
    bool write(FileHandle file, std::string_view bytes) override
    {
        std::string& content = files[nameOf(openFiles_.at(file))];
        if (!record("write", openFiles_.at(file))) {
            // Of kNew's 16 bytes the first 8 arrive, so the save has to remove a damaged
            // temporary, not just report the failure.
            content.append(bytes.substr(0, bytes.size() / 2)); // cut short
            return false;
        }
        content.append(bytes);
        return true;
    }
    bool rewrite(FileHandle file, std::string_view bytes) override
    {
        std::string& content = files[nameOf(openFiles_.at(file))];
        if (!record("rewrite", openFiles_.at(file))) {
            // Cut short: the new bytes' first half over the old ones.
            const std::string_view half = bytes.substr(0, bytes.size() / 2);
            // Overwrites no more bytes than the content has and keeps what lies beyond: with 20
            // old bytes and 16 new ones, bytes 0 to 7 become new and 8 to 19 stay old.
            content.replace(0, std::min(half.size(), content.size()), half);
            return false;
        }
        content = bytes;
        return true;
    }
    bool flush(FileHandle file) override { return record("flush", openFiles_.at(file)); }
    bool close(FileHandle file) override
    {
        // A copy, since the erase destroys the entry it comes from. The handle is gone even when
        // the close is made to fail, so noFileOpen holds after a failed close as well.
        const FilePath path = openFiles_.at(file);
        openFiles_.erase(file);
        return record("close", path);
    }
    bool replace(const FilePath& from, const FilePath& to) override
    {
        if (!record("replace", from, to))
            return false;
        // Takes the target's place whether or not it exists, as a rename over a file does; on a
        // failure both files stay as they were.
        files[nameOf(to)] = files[nameOf(from)];
        files.erase(nameOf(from));
        return true;
    }
    bool remove(const FilePath& path) override
    {
        // The file goes even when the removal is listed as a failure; the listing changes just the
        // answer.
        files.erase(nameOf(path));
        return record("remove", path);
    }
    void removeIfRegularFile(const FilePath& path) override
    {
        record("removeIfRegularFile", path);
        files.erase(nameOf(path));
    }
    std::vector<FilePath> entriesBeside(const FilePath& path) override
    {
        // The result of record is dropped, since a list has no way to report a failure. The names
        // get the folder put back, as callers work with whole paths; links and folders are left
        // out.
        record("entriesBeside", path);
        std::vector<FilePath> entries;
        for (const auto& [name, bytes] : files)
            entries.push_back(pathOf(kFolder + name));
        return entries;
    }
    [[nodiscard]] unsigned long currentProcessId() const override { return kThisProcess; }
    [[nodiscard]] bool processIsRunning(unsigned long processId) const override
    {
        return runningProcesses.contains(processId);
    }

    // An open adds an entry and a close takes it away, so an empty map means that the save closed
    // what it opened.
    [[nodiscard]] bool noFileOpen() const { return openFiles_.empty(); }

private:
    std::string nameOf(const FilePath& path) const
    {
        const std::string text = textOf(path);
        EXPECT_TRUE(text.starts_with(kFolder)) << text;
        return text.substr(kFolder.size());
    }
    // The name in the log: temporary names numbered in the order they appear.
    std::string logName(const FilePath& path)
    {
        // A temporary name of this process contains ".4242-" and ends in ".tmp". One of another
        // process, such as nocturo.INI.78-0.tmp, is logged in full.
        const std::string name = nameOf(path);
        const std::string mark = "." + std::to_string(kThisProcess) + "-";
        if (name.find(mark) == std::string::npos || !name.ends_with(".tmp"))
            return name;
        // try_emplace leaves a known name's label alone. A new name is already counted in size(),
        // so the first one becomes {tmp1}.
        auto [entry, added] = temporaryNames_.try_emplace(name, "");
        if (added)
            entry->second = "{tmp" + std::to_string(temporaryNames_.size()) + "}";
        return entry->second;
    }
    // Logs the operation; false when it is to fail.
    bool record(const std::string& operation, const FilePath& path, const FilePath& other = {})
    {
        // The finished line is also the key looked up in `failures`, so an operation on two files
        // is listed with both names, as in "replace {tmp1} nocturo.INI".
        std::string line = operation + " " + logName(path);
        if (!other.empty())
            line += " " + logName(other);
        log.push_back(line);
        const auto failure = failures.find(line);
        if (failure == failures.end())
            return true;
        // Takes out one copy of the line, so a later run of the same operation can succeed, as
        // putting the old bytes back after a failed rewrite needs.
        failures.erase(failure);
        return false;
    }
    FileHandle open(const FilePath& path)
    {
        openFiles_[nextHandle_] = path;
        return nextHandle_++;
    }

    std::map<FileHandle, FilePath> openFiles_;
    // Counts up and does not reuse a number, so a closed handle cannot stand for a newer file by
    // chance. Starting at 3 keeps handles apart from the -1 of a failed open.
    FileHandle nextHandle_ = 3;
    std::map<std::string, std::string> temporaryNames_;
};

// The two contents differ in one digit, enough to tell which of them a file holds after the save.
const std::string kOld = "[Settings]\nHH=5\n";
const std::string kNew = "[Settings]\nHH=7\n";

// Saves kNew as the file's content; true when saved.
bool saveNew(FakeFileSystem& files, const std::string& name = kFile)
{
    // The edit ignores the text it is given, so the result is the same with or without an old
    // file.
    const auto written =
        saveFile(files, pathOf(kFolder + name), [](std::string_view) { return kNew; });
    // Checked after failed saves too, so the failure cases below also cover the closing of
    // handles.
    EXPECT_TRUE(files.noFileOpen()) << "a file was left open";
    return written.has_value();
}

using Log = std::vector<std::string>;

// ---- The order of the operations when the save succeeds.

const Log kReadOld = {"resolveLinks nocturo.INI", "typeOf nocturo.INI",   "read nocturo.INI",
                      "openExisting nocturo.INI", "describe nocturo.INI", "close nocturo.INI"};

// Joins pieces of expected logs, which vectors have no operator for. `first` is a copy, so the
// shared constants stay unchanged.
Log operator+(Log first, const Log& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Flush and close come before the rename, since both can still report a write error, and until the
// rename the old file is untouched.
const Log kReplaceByTmp1 = {"createNew {tmp1}", "takeOver {tmp1}", "write {tmp1}",
                            "flush {tmp1}",     "close {tmp1}",    "replace {tmp1} nocturo.INI"};
// The file is opened a second time here, because the handle that described it was closed at the
// end of kReadOld.
const Log kWriteInPlace = {"openExisting nocturo.INI", "rewrite nocturo.INI", "flush nocturo.INI",
                           "close nocturo.INI"};

TEST(FileSave, ANewFileIsWrittenBesideFlushedAndRenamedIntoPlace)
{
    FakeFileSystem files;
    ASSERT_TRUE(saveNew(files));
    // With no old file there is nothing to read, to describe or to take an owner from, so those
    // steps are missing between typeOf and createNew.
    EXPECT_EQ(files.log,
              (Log{"resolveLinks nocturo.INI", "typeOf nocturo.INI", "createNew {tmp1}",
                   "write {tmp1}", "flush {tmp1}", "close {tmp1}", "replace {tmp1} nocturo.INI"}));
    // Comparing the whole map also shows that no temporary name is left.
    EXPECT_EQ(files.files, (std::map<std::string, std::string>{{kFile, kNew}}));
}

TEST(FileSave, AnExistingFileIsAskedForWritingThenReplacedByAFileThatTookOverItsOwner)
{
    FakeFileSystem files;
    files.files[kFile] = kOld;
    ASSERT_TRUE(saveNew(files));
    // The opening for writing in kReadOld matters although nothing is written through it: on some
    // systems a rename can replace a file that may not be written, so the save has to ask first.
    EXPECT_EQ(files.log, kReadOld + kReplaceByTmp1);
    EXPECT_EQ(files.files, (std::map<std::string, std::string>{{kFile, kNew}}));
}

TEST(FileSave, TheEditSeesTheCurrentContent)
{
    FakeFileSystem files;
    files.files[kFile] = kOld;
    // A text the file does not hold, so that an edit that was not run cannot pass for one that saw
    // the content.
    std::string seen = "<not called>";
    ASSERT_TRUE(saveFile(files, pathOf(kFolder + kFile), [&](std::string_view current) {
        seen = current;
        return std::string("x");
    }));
    EXPECT_EQ(seen, kOld);
    EXPECT_EQ(files.files[kFile], "x");
}

TEST(FileSave, ASymbolicLinksTargetIsSaved)
{
    FakeFileSystem files;
    files.symbolicLinks[kFile] = "real.INI";
    files.files["real.INI"] = kOld;
    const auto written =
        saveFile(files, pathOf(kFolder + kFile), [](std::string_view) { return kNew; });
    ASSERT_TRUE(written);
    // The path returned is the one written, the link's target, not the one passed in.
    EXPECT_EQ(textOf(*written), kFolder + "real.INI");
    EXPECT_EQ(files.files["real.INI"], kNew);
    const Log expected = {"resolveLinks nocturo.INI",
                          "typeOf real.INI",
                          "read real.INI",
                          "openExisting real.INI",
                          "describe real.INI",
                          "close real.INI",
                          "createNew {tmp1}",
                          "takeOver {tmp1}",
                          "write {tmp1}",
                          "flush {tmp1}",
                          "close {tmp1}",
                          "replace {tmp1} real.INI"};
    EXPECT_EQ(files.log, expected);
    // A rename onto the link's own name would have made an entry under it here.
    EXPECT_FALSE(files.files.contains(kFile)) << "the link was replaced by a file";
}

TEST(FileSave, ATakenTemporaryNameIsSkippedForTheNext)
{
    FakeFileSystem files;
    files.files[kFile] = kOld;
    // Both creations answer Exists, the default. Labels belong to names, so {tmp3} in the log
    // proves that each try used a new name; a repeated one would be logged as {tmp1} again.
    files.failures = {"createNew {tmp1}", "createNew {tmp2}"};
    ASSERT_TRUE(saveNew(files));
    const Log expected = kReadOld + Log{"createNew {tmp1}", "createNew {tmp2}",
                                        "createNew {tmp3}", "takeOver {tmp3}",
                                        "write {tmp3}",     "flush {tmp3}",
                                        "close {tmp3}",     "replace {tmp3} nocturo.INI"};
    EXPECT_EQ(files.log, expected);
    EXPECT_EQ(files.files, (std::map<std::string, std::string>{{kFile, kNew}}));
}

// ---- In place, when a new file cannot take the old one's place.

struct InPlaceCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    // A plain function pointer: the table's lambdas capture nothing and reach the fake through
    // their argument.
    void (*prepare)(FakeFileSystem&);
    Log log;
};

void PrintTo(const InPlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileSaveInPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(FileSaveInPlace, WritesIntoTheFileItself)
{
    FakeFileSystem files;
    files.files[kFile] = kOld;
    // Runs once the old file is in place and before the save, so a case can change what the save
    // will meet.
    GetParam().prepare(files);
    ASSERT_TRUE(saveNew(files));
    EXPECT_EQ(files.log, GetParam().log);
    EXPECT_EQ(files.files, (std::map<std::string, std::string>{{kFile, kNew}}));
}

// Each log shows how far the save got before it turned to the file itself: short of createNew, to
// a refused createNew, or to a refused takeOver, whose temporary is closed and removed before the
// old file is opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileSaveInPlace,
    testing::Values(
        // Every name of the file must see the save: no new file is even made.
        InPlaceCase{"HardLinks", [](FakeFileSystem& f) { f.hardLinked.insert(kFile); },
                    kReadOld + kWriteInPlace},
        InPlaceCase{"FolderTakesNoNewFile",
                    [](FakeFileSystem& f) { f.folderRefusesNewFiles = true; },
                    kReadOld + Log{"createNew {tmp1}"} + kWriteInPlace},
        // The owner of another user's file cannot be given to a new file: it goes.
        InPlaceCase{
            "OwnerCannotBeGiven", [](FakeFileSystem& f) { f.failures = {"takeOver {tmp1}"}; },
            kReadOld + Log{"createNew {tmp1}", "takeOver {tmp1}", "close {tmp1}", "remove {tmp1}"} +
                kWriteInPlace}),
    [](const testing::TestParamInfo<InPlaceCase>& param) { return param.param.name; });

// ---- Failures: the save fails, the old content stays, and no temporary file is left.

struct FailureCase {
    const char* name;
    // False where the name is free or held by a folder; `files` must then be empty after the save
    // as well.
    bool fileExists;
    void (*prepare)(FakeFileSystem&);
    Log log;
    // One case sets it, the one whose new bytes are already in the file when the failure comes.
    std::string contentAfter = kOld;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileSaveFails : public testing::TestWithParam<FailureCase> {};

TEST_P(FileSaveFails, LeavesTheOldContent)
{
    const FailureCase& c = GetParam();
    FakeFileSystem files;
    if (c.fileExists)
        files.files[kFile] = kOld;
    c.prepare(files);
    EXPECT_FALSE(saveNew(files));
    EXPECT_EQ(files.log, c.log);
    std::map<std::string, std::string> expected;
    if (c.fileExists)
        expected[kFile] = c.contentAfter;
    // Equality rules out a leftover temporary, and also a file made by a failed save where there
    // was none.
    EXPECT_EQ(files.files, expected);
}

// Ends the save for a folder and for an unknown type alike, before any content is read.
const Log kFindNone = {"resolveLinks nocturo.INI", "typeOf nocturo.INI"};
// The log up to the read; it says nothing of permissions. It has to stay below kFindNone, as
// constants of one source file are initialised in the order they stand.
const Log kReadOnly = kFindNone + Log{"read nocturo.INI"};

// Serves twice, as the failures to inject and as the end of the expected log. Sixteen is the
// number of names the save tries; a seventeenth would show as an extra line.
Log allNamesTaken()
{
    Log log;
    for (int n = 1; n <= 16; ++n)
        log.push_back("createNew {tmp" + std::to_string(n) + "}");
    return log;
}

// The cases follow the save's steps in order, and each log ends with the failed step and what is
// cleaned up after it, so a missing removal or a step too many shows as a difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileSaveFails,
    testing::Values(
        FailureCase{"LinksCannotBeFollowed",
                    true,
                    [](FakeFileSystem& f) { f.failures = {"resolveLinks nocturo.INI"}; },
                    {"resolveLinks nocturo.INI"}},
        FailureCase{"NoRegularFileInItsPlace", false,
                    [](FakeFileSystem& f) { f.folders.insert(kFile); }, kFindNone},
        FailureCase{"TypeUnknown", true,
                    [](FakeFileSystem& f) { f.failures = {"typeOf nocturo.INI"}; }, kFindNone},
        FailureCase{"OldContentUnreadable", true,
                    [](FakeFileSystem& f) { f.failures = {"read nocturo.INI"}; }, kReadOnly},
        // A read-only file: the system refuses to open it for writing.
        FailureCase{"FileMayNotBeWritten", true,
                    [](FakeFileSystem& f) { f.failures = {"openExisting nocturo.INI"}; },
                    kReadOnly + Log{"openExisting nocturo.INI"}},
        FailureCase{"FileGoneSinceRead", true,
                    [](FakeFileSystem& f) {
                        f.failures = {"openExisting nocturo.INI"};
                        // The file was there for the read and is gone at the opening. The save
                        // fails rather than making a new one. The fake just answers so and keeps
                        // its entry, hence the old content is still expected.
                        f.failedOpenError = OpenError::NotFound;
                    },
                    kReadOnly + Log{"openExisting nocturo.INI"}},
        FailureCase{"FileCannotBeDescribed", true,
                    [](FakeFileSystem& f) { f.failures = {"describe nocturo.INI"}; }, kReadOld},
        FailureCase{"NewFileInAFolderThatTakesNone", false,
                    [](FakeFileSystem& f) { f.folderRefusesNewFiles = true; },
                    kFindNone + Log{"createNew {tmp1}"}},
        FailureCase{"TemporaryCannotBeCreated", true,
                    [](FakeFileSystem& f) {
                        f.failures = {"createNew {tmp1}"};
                        // Any error but Exists may concern the folder or the disk, not the name,
                        // so the log holds a single createNew.
                        f.failedCreateError = OpenError::Other;
                    },
                    kReadOld + Log{"createNew {tmp1}"}},
        FailureCase{"EveryTemporaryNameTaken", true,
                    [](FakeFileSystem& f) {
                        // With the default answer Exists the save moves on to the next name each
                        // time, until it gives up.
                        for (const std::string& line : allNamesTaken())
                            f.failures.insert(line);
                    },
                    kReadOld + allNamesTaken()},
        FailureCase{"FailedWriteOfTheTemporary", true,
                    [](FakeFileSystem& f) { f.failures = {"write {tmp1}"}; },
                    kReadOld + Log{"createNew {tmp1}", "takeOver {tmp1}", "write {tmp1}",
                                   "close {tmp1}", "remove {tmp1}"}},
        FailureCase{"FailedFlush", true, [](FakeFileSystem& f) { f.failures = {"flush {tmp1}"}; },
                    kReadOld + Log{"createNew {tmp1}", "takeOver {tmp1}", "write {tmp1}",
                                   "flush {tmp1}", "close {tmp1}", "remove {tmp1}"}},
        // A delayed write error, reported when the file is closed.
        FailureCase{"FailedClose", true, [](FakeFileSystem& f) { f.failures = {"close {tmp1}"}; },
                    kReadOld + Log{"createNew {tmp1}", "takeOver {tmp1}", "write {tmp1}",
                                   "flush {tmp1}", "close {tmp1}", "remove {tmp1}"}},
        FailureCase{"FailedRename", true,
                    [](FakeFileSystem& f) { f.failures = {"replace {tmp1} nocturo.INI"}; },
                    kReadOld + Log{"createNew {tmp1}", "takeOver {tmp1}", "write {tmp1}",
                                   "flush {tmp1}", "close {tmp1}", "replace {tmp1} nocturo.INI",
                                   "remove {tmp1}"}},
        // In place: a failed write or flush puts the old bytes back.
        FailureCase{"FailedWriteInPlace", true,
                    [](FakeFileSystem& f) {
                        // The other link sends the save to the file itself. The one listed failure
                        // is spent on the first rewrite, so the second can put kOld back.
                        f.hardLinked.insert(kFile);
                        f.failures = {"rewrite nocturo.INI"};
                    },
                    kReadOld + Log{"openExisting nocturo.INI", "rewrite nocturo.INI",
                                   "rewrite nocturo.INI", "flush nocturo.INI",
                                   "close nocturo.INI"}},
        FailureCase{"FailedFlushInPlace", true,
                    [](FakeFileSystem& f) {
                        // Here the new bytes are in the file when the flush fails. After the
                        // rewrite with kOld a second flush follows, since the old bytes have to
                        // reach the disk too.
                        f.hardLinked.insert(kFile);
                        f.failures = {"flush nocturo.INI"};
                    },
                    kReadOld + Log{"openExisting nocturo.INI", "rewrite nocturo.INI",
                                   "flush nocturo.INI", "rewrite nocturo.INI", "flush nocturo.INI",
                                   "close nocturo.INI"}},
        // Past the flush nothing can be undone: the failure is reported all the same.
        // (The first close, after describe, fails too: its answer is not asked.)
        FailureCase{"FailedCloseInPlace", true,
                    [](FakeFileSystem& f) {
                        f.hardLinked.insert(kFile);
                        // One entry for each close in the log. A single one would be used up by
                        // the close after describe, and the save would succeed.
                        f.failures = {"close nocturo.INI", "close nocturo.INI"};
                    },
                    kReadOld + kWriteInPlace, kNew}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

// ---- Temporaries of crashed saves, and the whole IniFile over the fake.

TEST(FileSave, RemovesOnlyTemporariesOfEndedProcesses)
{
    FakeFileSystem files;
    // Processes 4242, the fake's own, and 77 now count as running; 78 does not.
    files.runningProcesses.insert(77);
    // One name qualifies, the one with 78-0: process 77 still runs, "x" is no number, and the
    // temporary of other.INI belongs to another file.
    files.files = {{kFile, kOld},
                   {"nocturo.INI.77-0.tmp", "live"},
                   {"nocturo.INI.78-0.tmp", "dead"},
                   {"nocturo.INI.78-x.tmp", "other"},
                   {"other.INI.78-0.tmp", "other"}};
    removeStaleTemporaries(files, pathOf(kFolder + kFile));
    EXPECT_EQ(files.log,
              (Log{"entriesBeside nocturo.INI", "removeIfRegularFile nocturo.INI.78-0.tmp"}));
    // Five files less the one removed.
    EXPECT_EQ(files.files.size(), 4U);
}

TEST(IniFileOverFileOperations, LooksForStaleTemporariesAfterItsFirstWriteOnly)
{
    FakeFileSystem files;
    IniFile ini(pathOf(kFolder + kFile), files);
    ini.writeString("Settings", "HH", "1");
    ini.writeString("Settings", "mm", "2");
    EXPECT_EQ(std::count(files.log.begin(), files.log.end(), "entriesBeside nocturo.INI"), 1);
    // A first save of a new file logs seven operations, at indices 0 to 6, so the search comes
    // straight after the rename.
    EXPECT_EQ(files.log.at(7), "entriesBeside nocturo.INI");
    // The second write adds its key to the section the first one made, so it must have read that
    // content back.
    EXPECT_EQ(files.files[kFile], "[Settings]\nHH=1\nmm=2\n");
}

TEST(IniFileOverFileOperations, AFailedSaveNamesTheFileAsGivenAndLooksForNoTemporaries)
{
    FakeFileSystem files;
    files.symbolicLinks[kFile] = "real.INI";
    // The link leads to a folder, so typeOf answers Other and the save ends before a file is
    // touched.
    files.folders.insert("real.INI");
    IniFile ini(pathOf(kFolder + kFile), files);
    // A try block rather than EXPECT_THROW, because the message is checked too. FAIL returns from
    // the test if nothing is thrown.
    try {
        ini.writeString("Settings", "HH", "1");
        FAIL() << "the write did not fail";
    } catch (const EIniFileException& error) {
        // Names the path the IniFile was made with, not real.INI, where the link leads.
        EXPECT_EQ(error.message(), "Unable to write to " + kFolder + kFile);
    }
    // The search for leftovers follows a successful save, so a failed one must not log it.
    EXPECT_EQ(std::count(files.log.begin(), files.log.end(), "entriesBeside nocturo.INI"), 0);
}

} // namespace
