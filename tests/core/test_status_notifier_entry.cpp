/*
 * Checks that statusNotifierItemBusName takes the D-Bus name from an entry, with or without an
 * object path behind it, and returns empty text if there is no valid name.
 */
#include "status_notifier_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct EntryCase {
    std::string_view entry;
    std::string_view busName;
};

TEST(StatusNotifierEntry, NamesTheBusNameInEveryFormAWatcherWrites)
{
    // "@" may be followed by nothing or by a path starting with "/", so ":1.41@StatusNotifierItem"
    // yields nothing. A part may start with a digit only in names beginning with ":", hence
    // "org.kde.7tray" fails.
    const EntryCase cases[] = {
        // The forms the watchers write.
        {":1.41/StatusNotifierItem", ":1.41"},
        {":1.41@/StatusNotifierItem", ":1.41"},
        {":1.41", ":1.41"},
        {"org.kde.StatusNotifierItem-4242-1/StatusNotifierItem",
         "org.kde.StatusNotifierItem-4242-1"},
        {"org.kde.StatusNotifierItem-4242-1@/StatusNotifierItem",
         "org.kde.StatusNotifierItem-4242-1"},
        {"org.kde.StatusNotifierItem-4242-1", "org.kde.StatusNotifierItem-4242-1"},
        {":1.41@/org/ayatana/NotificationItem/nocturo", ":1.41"},
        {":1.41@", ":1.41"},
        {":1.41/", ":1.41"},
        {"a_b.c-d", "a_b.c-d"},
        // Nothing a name could be looked up by.
        {"", ""},
        {"/StatusNotifierItem", ""},
        {"@/StatusNotifierItem", ""},
        {":1.41@StatusNotifierItem", ""},
        {":1.41 /StatusNotifierItem", ""},
        {":141", ""},
        {":1..41", ""},
        {":1.41.", ""},
        {"nocturo", ""},
        {"org.kde.7tray", ""},
        {"org.kde.tray:1", ""},
    };
    for (const EntryCase& c : cases)
        EXPECT_EQ(nocturo::statusNotifierItemBusName(c.entry), c.busName) << c.entry;
}

TEST(StatusNotifierEntry, TakesNoNameLongerThanTheBusAllows)
{
    // Two characters plus 253 make 255, the longest D-Bus name. The path does not count towards
    // it, and one more "b" gives empty text, not a shortened name.
    const std::string longest = "a." + std::string(253, 'b');
    EXPECT_EQ(nocturo::statusNotifierItemBusName(longest + "/StatusNotifierItem"), longest);
    EXPECT_EQ(nocturo::statusNotifierItemBusName(longest + "b/StatusNotifierItem"), "");
}

} // namespace
