#include "settings_path.h"

#include <gtest/gtest.h>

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

} // namespace
