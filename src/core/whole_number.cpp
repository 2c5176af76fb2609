/*
 * Converts between text and signed 32-bit whole numbers. parseWholeNumber skips leading spaces,
 * then hands the rest to the hex parser when a hex prefix starts it, otherwise to the decimal
 * parser; both give nothing unless the whole rest is valid. strToInt turns that nothing into an
 * exception and strToIntDef into the fallback, so the two accept the same texts.
 */
#include "whole_number.h"

#include "errors.h"

#include <cstddef>

namespace nocturo {

namespace {

constexpr int kMaxSignificantHexDigits = 8;

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the hexadecimal prefix at the start of `text`, or 0 when there is none.
std::size_t hexPrefixLength(std::string_view text)
{
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        return 1;
    if (text.starts_with("0x") || text.starts_with("0X"))
        return 2;
    return 0;
}

std::optional<std::int32_t> parseHexDigits(std::string_view digits)
{
    // A bare prefix such as "$" is no number.
    if (digits.empty())
        return std::nullopt;
    std::uint32_t pattern = 0;
    int significant = 0;
    for (char c : digits) {
        const int value = hexDigitValue(c);
        if (value < 0)
            return std::nullopt;
        // Leading zeros don't count: "$0000000001" has one significant digit and gives 1.
        if (significant > 0 || value != 0)
            ++significant;
        // A ninth significant digit would push the first one out of the 32 bits.
        if (significant > kMaxSignificantHexDigits)
            return std::nullopt;
        pattern = (pattern << 4) | static_cast<std::uint32_t>(value);
    }
    // Eight digits are a 32-bit pattern: $FFFFFFFF is -1 (conversion is modular in C++20).
    return static_cast<std::int32_t>(pattern);
}

std::optional<std::int32_t> parseDecimal(std::string_view text)
{
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // One past INT32_MAX is still needed for INT32_MIN; anything beyond fails at once.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    // 64 bits wide, so one more digit on a magnitude within kLimit can't overflow before the
    // check.
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (!isDecimalDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kLimit)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // "2147483648" passes the loop and fails here, while "-2147483648" gives INT32_MIN.
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<std::int32_t> parseWholeNumber(std::string_view text)
{
    const std::size_t firstNonSpace = text.find_first_not_of(' ');
    if (firstNonSpace == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(firstNonSpace);

    // A sign hides a prefix: "-$10" goes to parseDecimal, which fails at "$".
    if (const std::size_t prefix = hexPrefixLength(text); prefix > 0)
        return parseHexDigits(text.substr(prefix));
    return parseDecimal(text);
}

std::int32_t strToInt(std::string_view text)
{
    if (const auto value = parseWholeNumber(text))
        return *value;
    // Quotes the text as given, leading spaces included, since the parser trims only its own view.
    std::string message = "'";
    message.append(text).append("' is not a valid integer value");
    throw EConvertError(message);
}

std::int32_t strToIntDef(std::string_view text, std::int32_t fallback)
{
    return parseWholeNumber(text).value_or(fallback);
}

std::string intToStr(std::int32_t value)
{
    return std::to_string(value);
}

} // namespace nocturo
