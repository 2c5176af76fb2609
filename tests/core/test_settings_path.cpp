#include "settings_path.h"

#ifndef _WIN32
#include "platform.h"
#include "temp_directory.h"

#include <cstdlib>
#include <filesystem>
#endif

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>

namespace {

struct PathCase {
    std::string_view separators;
    std::string_view executable;
    std::string_view settings;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.executable;
}

class SettingsPath : public testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, ReplacesOnlyAnExtensionOfTheFileName)
{
    EXPECT_EQ(nocturo::settingsPathFor(GetParam().executable, GetParam().separators),
              GetParam().settings);
}

constexpr std::string_view kWindows = nocturo::kWindowsPathSeparators;
constexpr std::string_view kPosix = nocturo::kPosixPathSeparators;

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
    lookup.executablePath = "/usr/bin/nocturo";
    lookup.portableFileExists = c.portableFileExists;
    lookup.xdgConfigHome = c.xdgConfigHome;
    lookup.home = c.home;
    EXPECT_EQ(nocturo::userSettingsPathFor(lookup), c.settings);
}

constexpr std::optional<std::string_view> kUnset;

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

TEST(UserSettingsPath, KeepsTheNameOfTheExecutable)
{
    nocturo::SettingsLookup lookup;
    lookup.executablePath = "/opt/my.tools/timer.bin";
    lookup.home = "/home/me";
    EXPECT_EQ(nocturo::userSettingsPathFor(lookup), "/home/me/.config/nocturo/timer.INI");
    lookup.portableFileExists = true;
    EXPECT_EQ(nocturo::userSettingsPathFor(lookup), "/opt/my.tools/timer.INI");
}

#ifndef _WIN32

// The lookup itself, with a real executable path and the real environment.
class SettingsLocation : public testing::Test {
protected:
    void SetUp() override
    {
        save("XDG_CONFIG_HOME", savedXdg_);
        save("HOME", savedHome_);
        std::filesystem::create_directory(programs());
        std::filesystem::create_directory(home());
    }
    void TearDown() override
    {
        restore("XDG_CONFIG_HOME", savedXdg_);
        restore("HOME", savedHome_);
    }

    [[nodiscard]] std::filesystem::path programs() const { return temp_.path() / "programs"; }
    [[nodiscard]] std::filesystem::path home() const { return temp_.path() / "home"; }
    [[nodiscard]] std::string settingsPath() const
    {
        return nocturo::platform::settingsPath((programs() / "nocturo").string());
    }

private:
    static void save(const char* name, std::optional<std::string>& saved)
    {
        if (const char* value = std::getenv(name))
            saved = value;
    }
    static void restore(const char* name, const std::optional<std::string>& saved)
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    nocturo::testing::TempDirectory temp_;
    std::optional<std::string> savedXdg_;
    std::optional<std::string> savedHome_;
};

TEST_F(SettingsLocation, FindsTheFileBesideTheProgramOrInTheUsersFolder)
{
    setenv("HOME", home().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsPath(), (home() / ".config/nocturo/nocturo.INI").string());

    setenv("XDG_CONFIG_HOME", (home() / "xdg").c_str(), 1);
    EXPECT_EQ(settingsPath(), (home() / "xdg/nocturo/nocturo.INI").string());

    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(settingsPath(), (home() / ".config/nocturo/nocturo.INI").string());

    nocturo::testing::writeBytes(programs() / "nocturo.INI", "");
    EXPECT_EQ(settingsPath(), (programs() / "nocturo.INI").string());

    // A link of that name counts too, even one that leads nowhere.
    std::filesystem::remove(programs() / "nocturo.INI");
    std::filesystem::create_symlink("missing-target", programs() / "nocturo.INI");
    EXPECT_EQ(settingsPath(), (programs() / "nocturo.INI").string());

    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove(programs() / "nocturo.INI");
    EXPECT_EQ(settingsPath(), (programs() / "nocturo.INI").string());

    // Looking created nothing.
    EXPECT_TRUE(std::filesystem::is_empty(home()));
    EXPECT_TRUE(std::filesystem::is_empty(programs()));
}

#endif

} // namespace
