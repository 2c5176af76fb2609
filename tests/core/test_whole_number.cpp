/*
 * Checks how text is read as a 32-bit whole number and how such a number is written back. One
 * table of texts drives both the parser test and the test of strToInt and strToIntDef, so the
 * three cannot come to accept different forms unnoticed. A second table checks that intToStr
 * output reads back as the same value.
 */
#include "errors.h"
#include "whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace {

struct TextCase {
    // A std::string keeps its length, so the case of "7" followed by a zero byte reaches the
    // parser as two characters.
    std::string text;
    std::optional<std::int32_t> value; // nothing: no whole number
};

// The quotes make leading and trailing blanks visible in a failure message.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << "'" << c.text << "'";
}

class WholeNumberSyntax : public testing::TestWithParam<TextCase> {};

TEST_P(WholeNumberSyntax, ParsesExactlyTheAcceptedForms)
{
    EXPECT_EQ(nocturo::parseWholeNumber(GetParam().text), GetParam().value);
}

TEST_P(WholeNumberSyntax, StrictAndLenientAgreeWithTheParser)
{
    const TextCase& c = GetParam();
    // No text in the table has this value, so a returned fallback cannot be mistaken for a parsed
    // number.
    constexpr std::int32_t kFallback = 424242;
    if (c.value) {
        EXPECT_EQ(nocturo::strToInt(c.text), *c.value);
        EXPECT_EQ(nocturo::strToIntDef(c.text, kFallback), *c.value);
    } else {
        EXPECT_THROW((void)nocturo::strToInt(c.text), nocturo::EConvertError);
        EXPECT_EQ(nocturo::strToIntDef(c.text, kFallback), kFallback);
    }
}

// Leading zeros do not count towards the eight hexadecimal digits: "0x00000000FFFFFFFF" is the
// pattern FFFFFFFF, so -1, while "$100000000" has nine significant digits and is refused. Decimal
// text gets no such wrap, so "2147483648" is out of range. Blanks may lead but not trail, a tab is
// refused anywhere, and a sign cannot be combined with a hexadecimal prefix.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumberSyntax,
    testing::Values(
        // Hexadecimal prefixes.
        TextCase{"$A", 10}, TextCase{"0xA", 10}, TextCase{"xA", 10}, TextCase{"X1f", 31},
        TextCase{"0X1F", 31}, TextCase{"$ff", 255},
        // Decimal with sign, leading zeros and leading spaces.
        TextCase{"7", 7}, TextCase{"+7", 7}, TextCase{"007", 7}, TextCase{"   7", 7},
        TextCase{"-7", -7}, TextCase{"  -0", 0}, TextCase{"0", 0},
        // The decimal range.
        TextCase{"2147483647", INT32_MAX}, TextCase{"-2147483648", INT32_MIN},
        TextCase{"2147483648", std::nullopt}, TextCase{"-2147483649", std::nullopt},
        TextCase{"99999999999999999999", std::nullopt},
        TextCase{"0000000000002147483647", INT32_MAX},
        // Eight significant hex digits are a signed 32-bit pattern.
        TextCase{"$FFFFFFFF", -1}, TextCase{"$80000000", INT32_MIN},
        TextCase{"$7FFFFFFF", INT32_MAX}, TextCase{"$000000001", 1},
        TextCase{"0x00000000FFFFFFFF", -1}, TextCase{"$100000000", std::nullopt},
        TextCase{"$FFFFFFFFF", std::nullopt},
        // Anything else after, before or instead of the digits.
        TextCase{"7a", std::nullopt}, TextCase{"-$7", std::nullopt}, TextCase{"+0x7", std::nullopt},
        TextCase{"$-7", std::nullopt}, TextCase{"\t7", std::nullopt}, TextCase{"7 ", std::nullopt},
        TextCase{"7\t", std::nullopt}, TextCase{"- 7", std::nullopt}, TextCase{"$G", std::nullopt},
        TextCase{"0x7g", std::nullopt}, TextCase{"$$7", std::nullopt},
        TextCase{"0$7", std::nullopt}, TextCase{"1e3", std::nullopt}, TextCase{"7.0", std::nullopt},
        TextCase{"abc", std::nullopt}, TextCase{std::string("7\0", 2), std::nullopt},
        // Empty text, lone signs and prefixes.
        TextCase{"", std::nullopt}, TextCase{" ", std::nullopt}, TextCase{"+", std::nullopt},
        TextCase{"-", std::nullopt}, TextCase{"$", std::nullopt}, TextCase{"x", std::nullopt},
        TextCase{"0x", std::nullopt}, TextCase{"  0X", std::nullopt}));

TEST(StrToInt, ErrorQuotesTheTextAsGiven)
{
    try {
        (void)nocturo::strToInt(" 7a");
        // FAIL records the failure and returns from the test, so the second half is then not run.
        FAIL() << "no error";
    } catch (const nocturo::EConvertError& error) {
        // The leading blank, which the parser would skip, has to appear in the message.
        EXPECT_STREQ(error.what(), "' 7a' is not a valid integer value");
    }
    try {
        (void)nocturo::strToInt("");
        FAIL() << "no error";
    } catch (const nocturo::EConvertError& error) {
        EXPECT_STREQ(error.what(), "'' is not a valid integer value");
    }
}

struct DecimalCase {
    std::int32_t value;
    const char* text;
};

class IntToStr : public testing::TestWithParam<DecimalCase> {};

// INT32_MIN is the delicate value: its magnitude does not fit into an int32_t, so neither
// direction can negate it in that type.
TEST_P(IntToStr, WritesPlainDecimalThatReadsBack)
{
    EXPECT_EQ(nocturo::intToStr(GetParam().value), GetParam().text);
    EXPECT_EQ(nocturo::strToInt(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, IntToStr,
                         testing::Values(DecimalCase{0, "0"}, DecimalCase{7, "7"},
                                         DecimalCase{-1, "-1"},
                                         DecimalCase{INT32_MAX, "2147483647"},
                                         DecimalCase{INT32_MIN, "-2147483648"}));

} // namespace
