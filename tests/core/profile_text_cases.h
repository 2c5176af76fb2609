#pragma once
// How hand-written settings files read, and what writing one key makes of them: one
// table each, run over the text functions alone and over real files.

#include "temp_directory.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace nocturo::testing {

// The text as Notepad saves it as "Unicode" (little-endian) or "Unicode big endian":
// UTF-16 code units after their mark.
inline std::string utf16(std::u16string_view text, bool bigEndian = false)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

inline std::string utf16be(std::u16string_view text)
{
    return utf16(text, true);
}

// An ASCII line end as UTF-16 text.
inline std::u16string u16(std::string_view ascii)
{
    return {ascii.begin(), ascii.end()};
}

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
             kLongValue.substr(0, 2047)},
    // A lone CR ends a line, as in files of older tools or after a stray one.
    ReadCase{"LoneCr", "[Settings]\rHH=5\r", "HH", "5"},
    ReadCase{"LoneCrInsideCrLf", "[Settings]\r\nHH=5\rmm=7\r\n", "HH", "5"},
    ReadCase{"KeyAfterLoneCrInsideCrLf", "[Settings]\r\nHH=5\rmm=7\r\n", "mm", "7"},
    ReadCase{"CrCrLf", "[Settings]\r\r\nHH=5\r\r\n", "HH", "5"},
    // UTF-16 with its mark, either byte order; values come as UTF-8.
    ReadCase{"Utf16LittleEndian", utf16(u"[Settings]\r\nHH=5\r\n"), "HH", "5"},
    ReadCase{"Utf16BigEndian", utf16be(u"[Settings]\r\nHH=5\r\n"), "HH", "5"},
    ReadCase{"Utf16RulesAsInBytes", utf16(u" [ sETTINGS ]\r\n;HH=1\r\n hh = \"5\" \r\nHH=6"), "HH",
             "5"},
    ReadCase{"Utf16LoneCr", utf16be(u"[Settings]\rHH=5\rmm=7"), "mm", "7"},
    ReadCase{"Utf16NonAsciiValue", utf16(u"[Settings]\r\nHH=caff\u00E8 \U0001F600\r\n"), "HH",
             "caff\xC3\xA8 \xF0\x9F\x98\x80"},
    ReadCase{"Utf16LongValueCut", utf16(u"[Settings]\r\nHH=" + u16(kLongValue)), "HH",
             kLongValue.substr(0, 2047)},
    ReadCase{"Utf16OddLastByteIgnored", utf16(u"[Settings]\r\nHH=5") + "\n", "HH", "5"},
    // Without its mark UTF-16 is bytes with zeros between them: no key matches, as on
    // Windows.
    ReadCase{"Utf16WithoutMark", utf16(u"[Settings]\r\nHH=5\r\n").substr(2), "HH", kFallback},
    ReadCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", "HH", kFallback}};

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
              std::string("[Settings]") + kNewFileLineEnd + "mm=1" + kNewFileLineEnd},
    // New lines end as the file's own lines do, a lone CR too.
    WriteCase{"AddKeepsLoneCr", "[Settings]\rHH=5\r", "mm", "1", "[Settings]\rHH=5\rmm=1\r"},
    // A stray CR at the end of the line written becomes the file's line end; the
    // line's own LF or CRLF stays.
    WriteCase{"UpdateBeforeLoneCrInsideCrLf", "[Settings]\r\nHH=5\rmm=7\r\n", "HH", "6",
              "[Settings]\r\nHH=6\r\nmm=7\r\n"},
    WriteCase{"UpdateLastLineEndingInLoneCr", "[Settings]\r\nHH=5\r", "HH", "6",
              "[Settings]\r\nHH=6\r\n"},
    WriteCase{"UpdateKeepsTheLinesOwnEnd", "[Settings]\nHH=5\r\nmm=7\n", "HH", "6",
              "[Settings]\nHH=6\r\nmm=7\n"},
    // Added after a key in a file of lone CRs, a line's CR and an empty line's LF
    // become one CRLF: the empty line goes, every key reads as before.
    WriteCase{"AddBeforeEmptyLfLineInLoneCrFile", "x=1\r[Settings]\rHH=5\n\n", "mm", "1",
              "x=1\r[Settings]\rHH=5\nmm=1\r\n"},
    WriteCase{"AddAfterLastLineEndingInLoneCr", "[Settings]\r\nHH=5\r", "mm", "1",
              "[Settings]\r\nHH=5\rmm=1\r\n"},
    WriteCase{"AppendSectionAfterLoneCrFile", "[Other]\rx=1", "mm", "1",
              "[Other]\rx=1\r[Settings]\rmm=1\r"},
    // The UTF-8 mark stays at the start, whatever is added.
    WriteCase{"AppendSectionKeepsByteOrderMark", "\xEF\xBB\xBF[Other]\nx=1\n", "mm", "1",
              "\xEF\xBB\xBF[Other]\nx=1\n[Settings]\nmm=1\n"},
    WriteCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", "mm", "1",
              std::string("\xEF\xBB\xBF[Settings]") + kNewFileLineEnd + "mm=1" + kNewFileLineEnd},
    // A UTF-16 file stays UTF-16 in its byte order with its mark; every other character,
    // a surrogate without its partner too, is kept.
    WriteCase{"Utf16UpdateKeepsEncoding", utf16(u"[Settings]\r\nHH=5\r\nmm=1\r\n"), "HH", "7",
              utf16(u"[Settings]\r\nHH=7\r\nmm=1\r\n")},
    WriteCase{"Utf16BigEndianAdd", utf16be(u"[Settings]\r\nHH=5\r\n"), "ss", "3",
              utf16be(u"[Settings]\r\nHH=5\r\nss=3\r\n")},
    WriteCase{
        "Utf16AppendSection", utf16(u"; caff\u00E8 \U0001F600 \xD800!\r\n[Other]\r\nx=1"), "mm",
        "1", utf16(u"; caff\u00E8 \U0001F600 \xD800!\r\n[Other]\r\nx=1\r\n[Settings]\r\nmm=1\r\n")},
    WriteCase{"Utf16LoneCr", utf16(u"[Settings]\rHH=5\r"), "mm", "1",
              utf16(u"[Settings]\rHH=5\rmm=1\r")},
    WriteCase{"Utf16MarkOnly", utf16(u""), "mm", "1",
              utf16(u"[Settings]" + u16(kNewFileLineEnd) + u"mm=1" + u16(kNewFileLineEnd))},
    WriteCase{"Utf16BigEndianMarkOnly", utf16be(u""), "mm", "1",
              utf16be(u"[Settings]" + u16(kNewFileLineEnd) + u"mm=1" + u16(kNewFileLineEnd))},
    WriteCase{"Utf16OddLastByteDropped", utf16(u"[Settings]\r\nHH=5\r\n") + "\n", "HH", "6",
              utf16(u"[Settings]\r\nHH=6\r\n")}};

} // namespace nocturo::testing
