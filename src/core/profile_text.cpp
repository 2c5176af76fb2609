#include "profile_text.h"

#include <cstddef>
#include <vector>

namespace nocturo {

namespace {

// What the profile functions hand back at most: a 2048-character buffer less its terminator.
constexpr std::size_t kMaxValueLength = 2047;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One line at a time, as the profile functions read a hand-written file.

// A line's text and the line end that followed it ("\n", "\r\n", or none at the end).
struct Line {
    std::string_view text;
    std::string_view end;
};

std::vector<Line> splitLines(std::string_view content)
{
    std::vector<Line> lines;
    while (!content.empty()) {
        const std::size_t newline = content.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({content, {}});
            break;
        }
        const bool crlf = newline > 0 && content[newline - 1] == '\r';
        const std::size_t textLength = crlf ? newline - 1 : newline;
        lines.push_back(
            {content.substr(0, textLength), content.substr(textLength, newline + 1 - textLength)});
        content.remove_prefix(newline + 1);
    }
    return lines;
}

// Blanks are spaces and tabs; a carriage return is one too, so that a last line
// ending in a lone "\r" reads the same before and after a line end is added to it.
std::string_view trimBlanks(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r";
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
        std::string_view text = lines[i].text;
        if (i == 0 && text.starts_with(kUtf8ByteOrderMark))
            text.remove_prefix(kUtf8ByteOrderMark.size());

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
    const std::vector<Line> lines = splitLines(content);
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
    const std::vector<Line> lines = splitLines(content);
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
    result.reserve(content.size() + keyLine.size() + section.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        result.append(i == replaced ? std::string_view(keyLine) : lines[i].text);
        // Only the last line can lack a line end; it needs one when a line is added after it.
        const bool lineAddedAfter = i == insertAfter || !place.sectionHeader;
        result.append(lines[i].end.empty() && lineAddedAfter ? lineEnd : lines[i].end);
        if (i == insertAfter)
            result.append(keyLine).append(lineEnd);
    }
    if (!place.sectionHeader)
        result.append("[").append(section).append("]").append(lineEnd).append(keyLine).append(
            lineEnd);
    return result;
}

} // namespace nocturo
