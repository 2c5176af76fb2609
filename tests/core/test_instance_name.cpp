#include "instance_name.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace {

using nocturo::instanceBusNameFor;
using nocturo::instanceKeyFor;
using nocturo::instanceObjectNameFor;
using nocturo::loginSessionOfCgroups;

// The names must stay the same from one build to the next: a newer program started
// while an older one runs must still find it.
TEST(InstanceName, IsTheSameForTheSameFileFromOneBuildToTheNext)
{
    EXPECT_EQ(instanceKeyFor(""), "cbf29ce484222325");
    EXPECT_EQ(instanceKeyFor("a"), "af63dc4c8601ec8c");
    const std::string home = "/home/me/.config/nocturo/nocturo.INI";
    EXPECT_EQ(instanceBusNameFor(home, ""), "org.nocturo.nocturo.f" + instanceKeyFor(home))
        << "no session known: the name of the builds before sessions counted";
    EXPECT_EQ(instanceBusNameFor(home, "c2"),
              "org.nocturo.nocturo.f" + instanceKeyFor(home) + ".sc2");
    EXPECT_EQ(instanceBusNameFor(home, "a b"),
              "org.nocturo.nocturo.f" + instanceKeyFor(home) + ".k" + instanceKeyFor("a b"));
    EXPECT_EQ(instanceObjectNameFor("C:\\TOOLS\\NOCTURO.INI"),
              "Local\\org.nocturo.nocturo." + instanceKeyFor("C:\\TOOLS\\NOCTURO.INI"));
}

// Each file in each login session has a name of its own.
TEST(InstanceName, DiffersForEveryOtherFileAndSession)
{
    const std::string_view paths[] = {
        "/home/me/.config/nocturo/nocturo.INI",
        "/home/me/.config/nocturo/nocturo.ini",
        "/opt/a/nocturo.INI",
        "/opt/b/nocturo.INI",
        "/opt/a/nocturo.INI/",
        "",
    };
    const std::string_view sessions[] = {"", "3", "30", "c3", "C3", "3 ", "\xff"};
    std::set<std::string> names;
    for (const std::string_view path : paths) {
        for (const std::string_view session : sessions)
            names.insert(instanceBusNameFor(path, session));
    }
    EXPECT_EQ(names.size(), std::size(paths) * std::size(sessions));
}

// The bus refuses a name with an element that begins with a digit, or other characters
// than letters, digits, "_" and "-".
TEST(InstanceName, IsAValidBusName)
{
    const std::string longSession(300, '7');
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},      {"/0", "0"},        {"/x/nocturo.INI", "c12"}, {"\xff\xfe", "-"},
        {"/x", "a.b"}, {"/x", "\xc3\xa4"}, {"/x", longSession},       {"/x", "_"},
    };
    for (const auto& [path, session] : cases) {
        const std::string name = instanceBusNameFor(path, session);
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

// The session is read from where logind put the process: its scope right below the
// slices, in the unified hierarchy or systemd's own.
TEST(InstanceName, LoginSessionIsTheScopeLogindMade)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0::/user.slice/user-1000.slice/session-3.scope\n", "3"},
        {"0::/user.slice/user-1000.slice/session-12.scope/part", "12"},
        {"12:pids:/user.slice/user-1000.slice/session-c2.scope\n"
         "1:name=systemd:/user.slice/user-1000.slice/session-c2.scope\n"
         "0::/user.slice/user-1000.slice/session-c2.scope\n",
         "c2"},
        // Started by the user's service manager (a desktop's launcher, a terminal it made).
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-org.gnome.Terminal.slice/vte-spawn-1.scope\n",
         ""},
        {"0::/user.slice/user-1000.slice/user@1000.service/session-9.scope\n", ""},
        {"0::/system.slice/ssh.service\n", ""},
        {"0::/\n", ""},
        {"0::/user.slice/user-1000.slice/session-.scope\n", ""},
        {"", ""},
    };
    for (const auto& [cgroups, session] : cases)
        EXPECT_EQ(loginSessionOfCgroups(cgroups), session) << cgroups;
}

} // namespace
