#include "instance_name.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace {

using nocturo::instanceBusNameFor;
using nocturo::instanceKeyFor;
using nocturo::instanceObjectNameFor;

// The names must stay the same from one build to the next: a newer program started
// while an older one runs must still find it.
TEST(InstanceName, IsTheSameForTheSameFileFromOneBuildToTheNext)
{
    EXPECT_EQ(instanceKeyFor(""), "cbf29ce484222325");
    EXPECT_EQ(instanceKeyFor("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(instanceBusNameFor("/home/me/.config/nocturo/nocturo.INI"),
              "org.nocturo.nocturo.f" + instanceKeyFor("/home/me/.config/nocturo/nocturo.INI"));
    EXPECT_EQ(instanceObjectNameFor("C:\\TOOLS\\NOCTURO.INI"),
              "Local\\org.nocturo.nocturo." + instanceKeyFor("C:\\TOOLS\\NOCTURO.INI"));
}

TEST(InstanceName, DiffersForEveryOtherFile)
{
    const std::string_view paths[] = {
        "/home/me/.config/nocturo/nocturo.INI",
        "/home/me/.config/nocturo/nocturo.ini",
        "/opt/a/nocturo.INI",
        "/opt/b/nocturo.INI",
        "/opt/a/nocturo.INI/",
        "",
    };
    std::set<std::string> names;
    for (const std::string_view path : paths)
        names.insert(instanceBusNameFor(path));
    EXPECT_EQ(names.size(), std::size(paths));
}

// The bus refuses a name with an element that begins with a digit, or other characters
// than letters, digits, "_" and "-".
TEST(InstanceName, IsAValidBusName)
{
    for (const std::string_view path : {"", "/0", "/x/nocturo.INI", "\xff\xfe"}) {
        const std::string name = instanceBusNameFor(path);
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 255U);
        bool elementStart = true;
        for (const char c : name) {
            if (c == '.') {
                EXPECT_FALSE(elementStart) << "an empty element";
                elementStart = true;
                continue;
            }
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
            if (elementStart) {
                EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(c)));
            }
            elementStart = false;
        }
    }
}

} // namespace
