/*
 * Pins down the wording of error messages and the common base of the error classes. A table of
 * messages runs through errorDisplayText as one parameterised test; two plain tests cover the read
 * error's text and the catching by base class.
 */
#include "errors.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct DisplayCase {
    const char* message;
    const char* shown;
};

// Shown by gtest in the names and failures of the cases.
void PrintTo(const DisplayCase& c, std::ostream* out)
{
    *out << '"' << c.message << '"';
}

class ErrorDisplayText : public testing::TestWithParam<DisplayCase> {};

TEST_P(ErrorDisplayText, AppendsAFullStopOnlyAfterCharactersAboveIt)
{
    EXPECT_EQ(nocturo::errorDisplayText(GetParam().message), GetParam().shown);
}

// The last character decides: codes above that of '.', 46, get a full stop, so '7' (55) and 'c'
// (99) do, while ')' (41), '!' (33) and a blank (32) do not. An empty message has no last
// character and stays empty.
INSTANTIATE_TEST_SUITE_P(
    DotRule, ErrorDisplayText,
    testing::Values(DisplayCase{"", ""}, DisplayCase{"abc", "abc."},
                    DisplayCase{"'abc' is not a valid integer value",
                                "'abc' is not a valid integer value."},
                    DisplayCase{"ends in a dot.", "ends in a dot."},
                    DisplayCase{"ends in a blank ", "ends in a blank "},
                    DisplayCase{"ends in a paren)", "ends in a paren)"},
                    DisplayCase{"ends in a bang!", "ends in a bang!"},
                    DisplayCase{"ends in a slash/", "ends in a slash/."},  // '/' is 47
                    DisplayCase{"ends in a hyphen-", "ends in a hyphen-"}, // '-' is 45
                    DisplayCase{"ends in a digit 7", "ends in a digit 7."}));

TEST(ReadErrorText, NamesComponentPropertyAndCause)
{
    EXPECT_EQ(nocturo::readErrorText("TrayIcon1", "Visible",
                                     "Cannot Create System Shell Notification Icon"),
              "Error reading TrayIcon1.Visible: Cannot Create System Shell Notification Icon");
}

TEST(ErrorClasses, ConvertAndReadErrorsAreCaughtAsException)
{
    // EXPECT_THROW passes when the object can be caught as the named type, so one handler for
    // Exception serves these three.
    EXPECT_THROW(throw nocturo::EConvertError("x"), nocturo::Exception);
    EXPECT_THROW(throw nocturo::EReadError("x"), nocturo::Exception);
    EXPECT_THROW(throw nocturo::EIniFileException("x"), nocturo::Exception);
}

} // namespace
