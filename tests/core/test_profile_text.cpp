// The settings file's text rules, over strings alone: the same tables as the real
// files' tests (test_ini_file.cpp), and what only the text functions show.

#include "profile_text.h"
#include "profile_text_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nocturo::profileValue;
using nocturo::withProfileValue;
using nocturo::testing::kFallback;
using nocturo::testing::kNewFileLineEnd;
using nocturo::testing::ReadCase;
using nocturo::testing::WriteCase;

class ProfileTextRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileTextRead, FindsWhatTheUserMeant)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(profileValue(c.content, "Settings", c.key).value_or(kFallback), c.expected);
}

INSTANTIATE_TEST_SUITE_P(HandWrittenFiles, ProfileTextRead,
                         testing::ValuesIn(nocturo::testing::kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& param) {
                             return param.param.name;
                         });

class ProfileTextWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileTextWrite, ChangesOnlyThatKeysLineAndReadsBack)
{
    const WriteCase& c = GetParam();
    const std::string after =
        withProfileValue(c.before, "Settings", c.key, c.value, kNewFileLineEnd);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(profileValue(after, "Settings", c.key), c.value);
    EXPECT_EQ(withProfileValue(after, "Settings", c.key, c.value, kNewFileLineEnd), after)
        << "writing the same value again changed the text";
}

INSTANTIATE_TEST_SUITE_P(Edits, ProfileTextWrite, testing::ValuesIn(nocturo::testing::kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& param) {
                             return param.param.name;
                         });

// The line end given for a new file is used only while the text has none of its own.
TEST(ProfileText, NewLinesEndAsTheTextsFirstLineEndOrAsGiven)
{
    EXPECT_EQ(withProfileValue("", "S", "k", "1", "\r\n"), "[S]\r\nk=1\r\n");
    EXPECT_EQ(withProfileValue("", "S", "k", "1", "\n"), "[S]\nk=1\n");
    EXPECT_EQ(withProfileValue("; no end", "S", "k", "1", "\r\n"), "; no end\r\n[S]\r\nk=1\r\n");
    EXPECT_EQ(withProfileValue("a=1\nb=2\r\n", "S", "k", "1", "\r\n"), "a=1\nb=2\r\n[S]\nk=1\n");
}

// Values are UTF-8; into a UTF-16 file they go as the characters they are.
TEST(ProfileText, Utf8ValueIntoUtf16FileIsWrittenAsItsCharacters)
{
    using nocturo::testing::utf16;
    const std::string value = "caff\xC3\xA8 \xF0\x9F\x98\x80";
    const std::string after = withProfileValue(utf16(u"[S]\r\n"), "S", "k", value, "\r\n");
    EXPECT_EQ(after, utf16(u"[S]\r\nk=caff\u00E8 \U0001F600\r\n"));
    EXPECT_EQ(profileValue(after, "S", "k"), value);
}

} // namespace
