/*
 * Checks how the path of the settings file is worked out, from plain text rules up to a lookup in
 * the real environment. The parameterised suites hand literal cases to settingsPathFor,
 * userSettingsPathFor and settingsFilesFor; the latter two get the outside world through a
 * SettingsLookup, so no disk or environment is involved. Outside Windows, a fixture then drives
 * the platform functions with real variables and a temporary directory. Environment variables
 * belong to the whole process, so that fixture saves them before each test and puts them back
 * afterwards.
 */
#include "settings_path.h"

#ifndef _WIN32
#include "platform.h"
#include "temp_directory.h"

#include <cstdlib>
#include <filesystem>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <optional>
#include <ostream>
#include <string_view>

namespace {

// The views point at string literals, which live as long as the program. A view of a temporary
// std::string would dangle by the time the registered case runs.
struct PathCase {
    std::string_view separators;
    std::string_view executable;
    std::string_view settings;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of PathCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.executable;
}

class SettingsPath : public testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, ReplacesOnlyAnExtensionOfTheFileName)
{
    // The separators decide where the file name begins, and only the last "." behind that point
    // starts an extension. "C:\my.dir\timer.v2.exe" loses ".exe" alone, while "C:\my.dir\timer"
    // has its only "." in the folder and so gets ".INI" appended.
    EXPECT_EQ(nocturo::settingsPathFor(GetParam().executable, GetParam().separators),
              GetParam().settings);
}

constexpr std::string_view kWindows = nocturo::kWindowsPathSeparators;
constexpr std::string_view kPosix = nocturo::kPosixPathSeparators;

// The old extension goes whatever its case, and the new one is upper case. In the last row the
// file name is "a.b/timer", since "\" is the last separator, so the cut at "." takes "/timer" with
// it.
INSTANTIATE_TEST_SUITE_P(
    Windows, SettingsPath,
    testing::Values(PathCase{kWindows, "C:\\Tools\\timer.exe", "C:\\Tools\\timer.INI"},
                    PathCase{kWindows, "C:\\Tools\\timer.EXE", "C:\\Tools\\timer.INI"},
                    PathCase{kWindows, "C:\\Tools\\timer", "C:\\Tools\\timer.INI"},
                    PathCase{kWindows, "C:\\my.dir\\timer", "C:\\my.dir\\timer.INI"},
                    PathCase{kWindows, "C:\\my.dir\\timer.v2.exe", "C:\\my.dir\\timer.v2.INI"},
                    PathCase{kWindows, "C:timer", "C:timer.INI"},
                    PathCase{kWindows, "C:timer.exe", "C:timer.INI"},
                    // "/" is no separator on Windows' old rule: the "." after it counts.
                    PathCase{kWindows, "C:\\a.b/timer", "C:\\a.INI"}));

// In the last row only "/" separates, so the file name is "a.b\c:d" and all of ".b\c:d" is
// replaced.
INSTANTIATE_TEST_SUITE_P(
    Posix, SettingsPath,
    testing::Values(PathCase{kPosix, "build/nocturo", "build/nocturo.INI"},
                    PathCase{kPosix, "/opt/nocturo/nocturo.bin", "/opt/nocturo/nocturo.INI"},
                    PathCase{kPosix, "/home/me/my.dir/nocturo", "/home/me/my.dir/nocturo.INI"},
                    PathCase{kPosix, "nocturo", "nocturo.INI"},
                    // "\" and ":" are ordinary characters of a Linux file name.
                    PathCase{kPosix, "/tmp/a.b\\c:d", "/tmp/a.INI"}));

// On Linux: the file beside the executable only when it exists, else the user's
// configuration folder.
struct UserPathCase {
    std::string_view what;
    bool portableFileExists;
    // No value means the variable is not set, which is a different input from a variable set to
    // empty text.
    std::optional<std::string_view> xdgConfigHome;
    std::optional<std::string_view> home;
    std::string_view settings;
};

void PrintTo(const UserPathCase& c, std::ostream* os)
{
    *os << c.what;
}

class UserSettingsPath : public testing::TestWithParam<UserPathCase> {};

TEST_P(UserSettingsPath, FollowsThePortableFileThenXdgThenHome)
{
    const UserPathCase& c = GetParam();
    nocturo::SettingsLookup lookup;
    // Fixes both the portable answer and the last resort at "/usr/bin/nocturo.INI", whichever
    // variables a case sets.
    lookup.executablePath = "/usr/bin/nocturo";
    lookup.portableFileExists = c.portableFileExists;
    lookup.xdgConfigHome = c.xdgConfigHome;
    lookup.home = c.home;
    EXPECT_EQ(nocturo::userSettingsPathFor(lookup), c.settings);
}

// Typed, so that a case can say "not set" where "" would mean "set but empty".
constexpr std::optional<std::string_view> kUnset;

// A relative or empty folder counts as not set and passes the choice on: XDG "config" falls back
// to HOME, and with HOME empty as well the file beside the executable is left. A closing slash is
// not doubled, so XDG "/" gives "/nocturo/nocturo.INI".
INSTANTIATE_TEST_SUITE_P(
    Linux, UserSettingsPath,
    testing::Values(
        UserPathCase{"portable file present", true, "/x", "/home/me", "/usr/bin/nocturo.INI"},
        UserPathCase{"XDG set", false, "/x/config", "/home/me", "/x/config/nocturo/nocturo.INI"},
        UserPathCase{"XDG with a closing slash", false, "/x/config/", "/home/me",
                     "/x/config/nocturo/nocturo.INI"},
        UserPathCase{"XDG is the root", false, "/", "/home/me", "/nocturo/nocturo.INI"},
        UserPathCase{"relative XDG", false, "config", "/home/me",
                     "/home/me/.config/nocturo/nocturo.INI"},
        UserPathCase{"empty XDG", false, "", "/home/me", "/home/me/.config/nocturo/nocturo.INI"},
        UserPathCase{"HOME only", false, kUnset, "/home/me",
                     "/home/me/.config/nocturo/nocturo.INI"},
        UserPathCase{"HOME with a closing slash", false, kUnset, "/home/me/",
                     "/home/me/.config/nocturo/nocturo.INI"},
        UserPathCase{"XDG without HOME", false, "/x", kUnset, "/x/nocturo/nocturo.INI"},
        UserPathCase{"neither", false, kUnset, kUnset, "/usr/bin/nocturo.INI"},
        UserPathCase{"relative XDG and empty HOME", false, "config", "", "/usr/bin/nocturo.INI"},
        UserPathCase{"relative HOME", false, kUnset, "me", "/usr/bin/nocturo.INI"}));

// The parameterised cases are registered as "Linux/UserSettingsPath", so this plain TEST can use
// the bare name without mixing two fixtures in one suite.
TEST(UserSettingsPath, KeepsTheNameOfTheExecutable)
{
    nocturo::SettingsLookup lookup;
    // The folder stays "nocturo" while the file takes the name of the executable: "timer.bin"
    // becomes "nocturo/timer.INI". The "." in "my.tools" must not be taken for an extension.
    lookup.executablePath = "/opt/my.tools/timer.bin";
    lookup.home = "/home/me";
    EXPECT_EQ(nocturo::userSettingsPathFor(lookup), "/home/me/.config/nocturo/timer.INI");
    // The home folder is still set here, so this also shows that the portable file wins over it.
    lookup.portableFileExists = true;
    EXPECT_EQ(nocturo::userSettingsPathFor(lookup), "/opt/my.tools/timer.INI");
}

// Which file a start reads and which one Save writes, on Linux.
struct FilesCase {
    std::string_view what;
    bool portableFileExists;
    // A list of folders separated by ":", tried from left to right.
    std::optional<std::string_view> xdgConfigDirs;
    std::vector<std::string_view> existing; // the files that exist
    // Only the file to read is listed; the file to save follows from portableFileExists and is
    // worked out in the test.
    std::string_view load;
};

void PrintTo(const FilesCase& c, std::ostream* os)
{
    *os << c.what;
}

class SettingsFiles : public testing::TestWithParam<FilesCase> {};

// These two must agree with the home folder and executable path that the test body puts into the
// lookup.
constexpr std::string_view kOwn = "/home/me/.config/nocturo/nocturo.INI";
constexpr std::string_view kBeside = "/opt/n/nocturo.INI";

TEST_P(SettingsFiles, ReadsTheOwnFileThenTheFirstDefaultsAndSavesTheOwnFile)
{
    const FilesCase& c = GetParam();
    nocturo::SettingsLookup lookup;
    lookup.executablePath = "/opt/n/nocturo";
    lookup.portableFileExists = c.portableFileExists;
    lookup.home = "/home/me";
    lookup.xdgConfigDirs = c.xdgConfigDirs;
    std::vector<std::string> asked;
    // Stands in for the disk and notes each path it is asked about. It captures by reference, so
    // the lookup must not outlive this test body.
    lookup.fileExists = [&](const std::string& path) {
        asked.push_back(path);
        return std::find(c.existing.begin(), c.existing.end(), path) != c.existing.end();
    };
    const nocturo::SettingsFiles files = nocturo::settingsFilesFor(lookup);
    EXPECT_EQ(files.load, c.load);
    // Saving does not depend on where the settings were read: with defaults loaded from "/etc/xdg"
    // the target is still the user's own file.
    EXPECT_EQ(files.save, c.portableFileExists ? kBeside : kOwn) << "Save writes the own file";
    // A relative path would be resolved against the current directory, so the answer would depend
    // on where the program was started.
    for (const std::string& path : asked)
        EXPECT_TRUE(path.starts_with('/')) << "asked of a relative path: " << path;
}

// The first row loads the own file although it does not exist, so there is a path to name in any
// case. In the portable row the flag alone decides, as the list of existing files lacks that file.
// "rel::/c" splits into "rel", an empty entry and "/c"; the first two are passed over even though
// a file under "rel" is listed as existing.
INSTANTIATE_TEST_SUITE_P(
    Linux, SettingsFiles,
    testing::Values(
        FilesCase{"nothing anywhere", false, kUnset, {}, kOwn},
        FilesCase{"the own file", false, kUnset, {kOwn, "/etc/xdg/nocturo/nocturo.INI"}, kOwn},
        FilesCase{"the portable file", true, kUnset, {"/etc/xdg/nocturo/nocturo.INI"}, kBeside},
        FilesCase{"/etc/xdg when unset",
                  false,
                  kUnset,
                  {"/etc/xdg/nocturo/nocturo.INI"},
                  "/etc/xdg/nocturo/nocturo.INI"},
        FilesCase{"/etc/xdg when empty",
                  false,
                  "",
                  {"/etc/xdg/nocturo/nocturo.INI"},
                  "/etc/xdg/nocturo/nocturo.INI"},
        FilesCase{
            "set: /etc/xdg is not looked at", false, "/a", {"/etc/xdg/nocturo/nocturo.INI"}, kOwn},
        FilesCase{"the first that exists, in order",
                  false,
                  "/a:/b/:/c",
                  {"/b/nocturo/nocturo.INI", "/c/nocturo/nocturo.INI"},
                  "/b/nocturo/nocturo.INI"},
        FilesCase{"relative and empty entries skipped",
                  false,
                  "rel::/c",
                  {"rel/nocturo/nocturo.INI", "/c/nocturo/nocturo.INI"},
                  "/c/nocturo/nocturo.INI"},
        FilesCase{"a folder without the file", false, "/a:/c", {"/a/nocturo"}, kOwn}));

#ifndef _WIN32

// The lookup itself#ifndef _WIN32

// The lookup itself, with a real executable path and the real environment.
class SettingsLocation : public testing::Test {
protected:
    void SetUp() override
    {
        // Saving comes before any test body can change a variable; otherwise TearDown would put
        // back a test's own value.
        save("XDG_CONFIG_HOME", savedXdg_);
        save("HOME", savedHome_);
        save("XDG_CONFIG_DIRS", savedDirs_);
        std::filesystem::create_directory(programs());
        std::filesystem::create_directory(home());
    }
    void TearDown() override
    {
        // GoogleTest runs this after a failed assertion too, so later tests see the original
        // environment.
        restore("XDG_CONFIG_HOME", savedXdg_);
        restore("HOME", savedHome_);
        restore("XDG_CONFIG_DIRS", savedDirs_);
    }

    [[nodiscard]] std::filesystem::path programs() const { return temp_.path() / "programs"; }
    [[nodiscard]] std::filesystem::path home() const { return temp_.path() / "home"; }
    [[nodiscard]] std::filesystem::path root() const { return temp_.path(); }
    [[nodiscard]] std::string settingsPath() const
    {
        // No program of that name is created; the lookup gets by with the path.
        return nocturo::platform::settingsPath((programs() / "nocturo").string());
    }

private:
    static void save(const char* name, std::optional<std::string>& saved)
    {
        // The value is copied because a later setenv may invalidate the pointer from getenv. A
        // variable that is not set leaves the optional empty.
        if (const char* value = std::getenv(name))
            saved = value;
    }
    static void restore(const char* name, const std::optional<std::string>& saved)
    {
        // A variable that was not set has to be removed again, as setting it to "" would be a
        // different state.
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    nocturo::testing::TempDirectory temp_;
    std::optional<std::string> savedXdg_;
    std::optional<std::string> savedHome_;
    std::optional<std::string> savedDirs_;
};

// The steps build on each other: variables and files left by one step are the starting point of
// the next, so their order matters.
TEST_F(SettingsLocation, FindsTheFileBesideTheProgramOrInTheUsersFolder)
{
    setenv("HOME", home().c_str(), 1);
    // The account running the tests may have this set, and it would win over HOME.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsPath(), (home() / ".config/nocturo/nocturo.INI").string());

    // This folder does not exist, and the path is returned all the same.
    setenv("XDG_CONFIG_HOME", (home() / "xdg").c_str(), 1);
    EXPECT_EQ(settingsPath(), (home() / "xdg/nocturo/nocturo.INI").string());

    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(settingsPath(), (home() / ".config/nocturo/nocturo.INI").string());

    // An empty file is enough, as its presence alone decides.
    nocturo::testing::writeBytes(programs() / "nocturo.INI", "");
    EXPECT_EQ(settingsPath(), (programs() / "nocturo.INI").string());

    // A link of that name counts too, even one that leads nowhere.
    std::filesystem::remove(programs() / "nocturo.INI");
    // A check that follows links would report this one as absent.
    std::filesystem::create_symlink("missing-target", programs() / "nocturo.INI");
    EXPECT_EQ(settingsPath(), (programs() / "nocturo.INI").string());

    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    // With the link and both variables gone, the same path comes back as the last resort, not
    // because a file is there.
    std::filesystem::remove(programs() / "nocturo.INI");
    EXPECT_EQ(settingsPath(), (programs() / "nocturo.INI").string());

    // An administrator's defaults are read, never written.
    setenv("HOME", home().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::create_directories(root() / "xdg/nocturo");
    nocturo::testing::writeBytes(root() / "xdg/nocturo/nocturo.INI", "");
    // The relative entry comes first and must be skipped for the second folder to be found.
    setenv("XDG_CONFIG_DIRS", ("relative:" + (root() / "xdg").string()).c_str(), 1);
    const nocturo::SettingsFiles files =
        nocturo::platform::settingsFiles((programs() / "nocturo").string());
    EXPECT_EQ(files.load, (root() / "xdg/nocturo/nocturo.INI").string());
    EXPECT_EQ(files.save, (home() / ".config/nocturo/nocturo.INI").string());
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("HOME");

    // Looking created nothing.
    EXPECT_TRUE(std::filesystem::is_empty(home()));
    // The link was removed above and the defaults lie outside both folders, so anything found here
    // was made by the lookup.
    EXPECT_TRUE(std::filesystem::is_empty(programs()));
}

#endif

} // namespace
