#include "profile_text.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace nocturo {

namespace {

// What the profile functions hand back at most: a 2048-character buffer less its terminator.
constexpr std::size_t kMaxValueLength = 2047;

// --- The file's encoding ------------------------------------------------------------
// Files without a mark are bytes, read and written as they are. Notepad's "UTF-8" has
// the UTF-8 mark, its "Unicode" the UTF-16 little-endian mark, its "Unicode big endian"
// the big-endian one. The rules below work on the text without its mark, UTF-16 turned
// into UTF-8; a save writes the text back in the file's own encoding, mark first.

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

enum class Encoding { Bytes, Utf8WithMark, Utf16Le, Utf16Be };

struct DecodedText {
    Encoding encoding = Encoding::Bytes;
    std::string text;
};

void appendUtf8(std::string& out, char32_t code)
{
    const auto byte = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// UTF-16 code units to UTF-8. A surrogate without its partner becomes the three bytes
// of its own code, so that a save gives back every unit it read; an odd last byte,
// half a unit, is dropped.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };
    const std::size_t units = bytes.size() / 2;
    std::string text;
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i);
        if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else {
            appendUtf8(text, unit);
        }
    }
    return text;
}

// The code at the start of `text` and its length in bytes; a byte that starts no
// well-formed sequence stands for itself (as in Latin-1), so nothing is lost.
std::pair<char32_t, std::size_t> nextCode(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length <= 1 || text.size() < length)
        return {lead, 1};
    char32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return {lead, 1};
        code = (code << 6) | (next & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF)
        return {lead, 1};
    return {code, length};
}

std::string utf8ToUtf16(std::string_view text, bool bigEndian)
{
    std::string bytes;
    bytes.reserve(2 * text.size());
    const auto unit = [&](char32_t value) {
        const auto high = static_cast<char>(value >> 8);
        const auto low = static_cast<char>(value & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    };
    while (!text.empty()) {
        const auto [code, length] = nextCode(text);
        text.remove_prefix(length);
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return bytes;
}

DecodedText decode(std::string_view content)
{
    if (content.starts_with(kUtf8Mark))
        return {Encoding::Utf8WithMark, std::string(content.substr(kUtf8Mark.size()))};
    if (content.starts_with(kUtf16LeMark))
        return {Encoding::Utf16Le, utf16ToUtf8(content.substr(kUtf16LeMark.size()), false)};
    if (content.starts_with(kUtf16BeMark))
        return {Encoding::Utf16Be, utf16ToUtf8(content.substr(kUtf16BeMark.size()), true)};
    return {Encoding::Bytes, std::string(content)};
}

std::string encode(std::string_view text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8WithMark:
        return std::string(kUtf8Mark).append(text);
    case Encoding::Utf16Le:
        return std::string(kUtf16LeMark).append(utf8ToUtf16(text, false));
    case Encoding::Utf16Be:
        return std::string(kUtf16BeMark).append(utf8ToUtf16(text, true));
    case Encoding::Bytes:
        break;
    }
    return std::string(text);
}

// --- Lines ----------------------------------------------------------------------------

// A line's text and the line end that followed it: "\n", "\r\n", a lone "\r" (files of
// older tools, or a stray one, as the profile functions read them), or none at the end.
struct Line {
    std::string_view text;
    std::string_view end;
};

std::vector<Line> splitLines(std::string_view content)
{
    std::vector<Line> lines;
    while (!content.empty()) {
        const std::size_t end = content.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back({content, {}});
            break;
        }
        const bool crlf =
            content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n';
        const std::size_t endLength = crlf ? 2 : 1;
        lines.push_back({content.substr(0, end), content.substr(end, endLength)});
        content.remove_prefix(end + endLength);
    }
    return lines;
}

// Blanks are spaces and tabs.
std::string_view trimBlanks(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> sectionHeaderName(std::string_view line)
{
    line = trimBlanks(line);
    if (!line.starts_with('['))
        return std::nullopt;
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimBlanks(line.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// "key=value" with blanks around either; nothing for comments, headers and other lines.
std::optional<KeyValue> keyValueLine(std::string_view line)
{
    line = trimBlanks(line);
    if (line.empty() || line.starts_with(';') || line.starts_with('['))
        return std::nullopt;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyValue{trimBlanks(line.substr(0, equals)), trimBlanks(line.substr(equals + 1))};
}

std::string_view withoutMatchingQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Where a key is, or would go, in a file. Only the first section of that name counts,
// and in it the first line of that key, for reading and writing alike.
struct KeyPlace {
    std::optional<std::size_t> sectionHeader;
    std::optional<std::size_t> keyLine;
    // The line after which a missing key is added: the section's last key line, or its header.
    std::size_t lastLineOfKeys = 0;
};

KeyPlace findKey(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    KeyPlace place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = lines[i].text;
        if (const auto name = sectionHeaderName(text)) {
            if (place.sectionHeader)
                break; // the first matching section has ended
            if (equalsIgnoringCase(*name, section)) {
                place.sectionHeader = i;
                place.lastLineOfKeys = i;
            }
            continue;
        }
        if (!place.sectionHeader)
            continue;
        if (const auto entry = keyValueLine(text)) {
            place.lastLineOfKeys = i;
            if (equalsIgnoringCase(entry->key, key)) {
                place.keyLine = i;
                break;
            }
        }
    }
    return place;
}

} // namespace

std::optional<std::string> profileValue(std::string_view content, std::string_view section,
                                        std::string_view key)
{
    const DecodedText decoded = decode(content);
    const std::vector<Line> lines = splitLines(decoded.text);
    const KeyPlace place = findKey(lines, section, key);
    if (!place.keyLine)
        return std::nullopt;
    const std::string_view value =
        withoutMatchingQuotes(keyValueLine(lines[*place.keyLine].text)->value);
    return std::string(value.substr(0, kMaxValueLength));
}

std::string withProfileValue(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value,
                             std::string_view newFileLineEnd)
{
    const DecodedText decoded = decode(content);
    const std::vector<Line> lines = splitLines(decoded.text);
    std::string_view lineEnd = newFileLineEnd;
    for (const Line& line : lines) {
        if (!line.end.empty()) {
            lineEnd = line.end;
            break;
        }
    }
    std::string keyLine(key);
    keyLine.append("=").append(value);

    const KeyPlace place = findKey(lines, section, key);
    std::optional<std::size_t> replaced;
    std::optional<std::size_t> insertAfter;
    if (place.keyLine)
        replaced = place.keyLine;
    else if (place.sectionHeader)
        insertAfter = place.lastLineOfKeys;

    std::string result;
    result.reserve(decoded.text.size() + keyLine.size() + section.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view end = lines[i].end;
        if (i == replaced) {
            result.append(keyLine);
            // A stray lone CR at the end of the line written becomes the file's line end.
            if (end == "\r")
                end = lineEnd;
        } else {
            result.append(lines[i].text);
        }
        // Only the last line can lack a line end; it needs one when a line is added after it.
        const bool lineAddedAfter = i == insertAfter || !place.sectionHeader;
        result.append(end.empty() && lineAddedAfter ? lineEnd : end);
        if (i == insertAfter)
            result.append(keyLine).append(lineEnd);
    }
    if (!place.sectionHeader)
        result.append("[").append(section).append("]").append(lineEnd).append(keyLine).append(
            lineEnd);
    return encode(result, decoded.encoding);
}

} // namespace nocturo
