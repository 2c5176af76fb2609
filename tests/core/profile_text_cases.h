#pragma once
// How hand-written settings files read, and what writing one key makes of them: one
// table each, run over the text functions alone and over real files.

#include "temp_directory.h"

#include <ostream>
#include <string>
#include <vector>

namespace nocturo::testing {

inline constexpr const char* kFallback = "<fallback>";

struct ReadCase {
    const char* name;
    std::string content;
    std::string key;
    std::string expected; // kFallback when the key is not found
};

inline void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

inline const std::string kLongValue(3000, 'v');

inline const std::vector<ReadCase> kReadCases = {
    ReadCase{"Plain", "[Settings]\nHH=5\n", "HH", "5"},
    ReadCase{"NamesIgnoreCase", "[sETTINGS]\nhh=5\n", "HH", "5"},
    ReadCase{"BlanksAroundNamesAndValue", " [ Settings ]\t\n \t HH \t=\t 5 \t\n", "HH", "5"},
    ReadCase{"InnerBlanksAndEqualsKept", "[Settings]\nHH=a = b\n", "HH", "a = b"},
    ReadCase{"DoubleQuotes", "[Settings]\nHH=\" 5 \"\n", "HH", " 5 "},
    ReadCase{"SingleQuotes", "[Settings]\nHH='5'\n", "HH", "5"},
    ReadCase{"QuotesThatDoNotMatch", "[Settings]\nHH=\"5'\n", "HH", "\"5'"},
    ReadCase{"OpeningQuoteOnly", "[Settings]\nHH=\"5\n", "HH", "\"5"},
    ReadCase{"LoneQuote", "[Settings]\nHH=\"\n", "HH", "\""},
    ReadCase{"EmptyQuotes", "[Settings]\nHH=\"\"\n", "HH", ""},
    ReadCase{"CrLf", "[Settings]\r\nHH=5\r\nmm=6\r\n", "mm", "6"},
    ReadCase{"NoFinalLineEnd", "[Settings]\nHH=5", "HH", "5"},
    ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[Settings]\nHH=5\n", "HH", "5"},
    ReadCase{"CommentsSkipped", "[Settings]\n;HH=1\n \t; HH=2\nHH=3\n", "HH", "3"},
    ReadCase{"UnknownLinesSkipped", "[Settings]\ngarbage\n[unclosed\nHH\nHH=4\n", "HH", "4"},
    ReadCase{"FirstKeyWins", "[Settings]\nHH=1\nhh=2\n", "HH", "1"},
    ReadCase{"OtherSectionsIgnored", "[Other]\nHH=1\n[Settings]\nHH=2\n[More]\nHH=3\n", "HH", "2"},
    ReadCase{"KeyOfALaterSection", "[Settings]\n[Other]\nHH=1\n", "HH", kFallback},
    ReadCase{"KeyBeforeAnySection", "HH=1\n[Settings]\n", "HH", kFallback},
    // Only the first section of a name counts, for reads and writes alike.
    ReadCase{"RepeatedSection", "[Settings]\nmm=1\n[Settings]\nHH=2\n", "HH", kFallback},
    ReadCase{"LongerKeyIsAnotherKey", "[Settings]\nHHH=1\nH=2\n", "HH", kFallback},
    ReadCase{"MissingSection", "[Other]\nHH=1\n", "HH", kFallback},
    ReadCase{"EmptyFile", "", "HH", kFallback},
    ReadCase{"EmptyValue", "[Settings]\nHH=\n", "HH", ""},
    ReadCase{"BlankValue", "[Settings]\nHH= \t \n", "HH", ""},
    ReadCase{"LongValueCut", "[Settings]\nHH=" + kLongValue + "\n", "HH",
             kLongValue.substr(0, 2047)}};

struct WriteCase {
    const char* name;
    std::string before;
    std::string key;
    std::string value;
    std::string after;
};

inline void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

inline const std::vector<WriteCase> kWriteCases = {
    WriteCase{"UpdateKeepsOtherLines",
              "; my settings\n[Settings]\n  hh = 5 ; five\nmm=1\n\n[Other]\nHH=value\n", "HH", "7",
              "; my settings\n[Settings]\nHH=7\nmm=1\n\n[Other]\nHH=value\n"},
    WriteCase{"UpdateKeepsCrLf", "[Settings]\r\nHH=5\r\nmm=1\r\n", "mm", "2",
              "[Settings]\r\nHH=5\r\nmm=2\r\n"},
    WriteCase{"UpdateFirstOfTwo", "[Settings]\nHH=1\nHH=2\n", "HH", "3",
              "[Settings]\nHH=3\nHH=2\n"},
    WriteCase{"UpdateLastLineWithoutLineEnd", "[Settings]\nHH=5", "HH", "6", "[Settings]\nHH=6"},
    WriteCase{"UpdateKeepsByteOrderMark", "\xEF\xBB\xBF[Settings]\nHH=5\n", "HH", "6",
              "\xEF\xBB\xBF[Settings]\nHH=6\n"},
    WriteCase{"AddAfterLastKeyBeforeNextSection",
              "[Settings]\nHH=5\n; about Other\n\n[Other]\nx=1\n", "mm", "1",
              "[Settings]\nHH=5\nmm=1\n; about Other\n\n[Other]\nx=1\n"},
    WriteCase{"AddToEmptySection", "[Settings]\n\n[Other]\n", "mm", "1",
              "[Settings]\nmm=1\n\n[Other]\n"},
    WriteCase{"AddKeepsCrLf", "[Settings]\r\nHH=5\r\n", "ss", "3",
              "[Settings]\r\nHH=5\r\nss=3\r\n"},
    WriteCase{"AddAfterLastLineWithoutLineEnd", "[Settings]\r\nHH=5", "mm", "1",
              "[Settings]\r\nHH=5\r\nmm=1\r\n"},
    WriteCase{"AddToFirstOfRepeatedSections", "[Settings]\nHH=1\n[Settings]\nmm=2\n", "mm", "3",
              "[Settings]\nHH=1\nmm=3\n[Settings]\nmm=2\n"},
    WriteCase{"AppendSection", "[Other]\nx=1\n", "mm", "1", "[Other]\nx=1\n[Settings]\nmm=1\n"},
    WriteCase{"AppendSectionKeepsCrLf", "; hi\r\n[Other]\r\nx=1", "mm", "1",
              "; hi\r\n[Other]\r\nx=1\r\n[Settings]\r\nmm=1\r\n"},
    WriteCase{"EmptyFile", "", "mm", "1",
              std::string("[Settings]") + kNewFileLineEnd + "mm=1" + kNewFileLineEnd}};

} // namespace nocturo::testing
