// The whole-number parser against a reference written another way (std::from_chars),
// and the strict, lenient and writing functions against the parser.

#include "errors.h"
#include "whole_number.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Skips leading spaces, then lets a prefix choose hexadecimal; everything else is read as decimal.
// A sign before a prefix is refused: "-$10" goes down the decimal path, where from_chars finds no
// digit after the minus.
std::optional<std::int32_t> referenceParse(std::string_view text)
{
    while (text.starts_with(' '))
        text.remove_prefix(1);
    std::size_t prefix = 0;
    if (text.starts_with("0x") || text.starts_with("0X"))
        prefix = 2;
    else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        prefix = 1;

    if (prefix > 0) {
        std::string_view digits = text.substr(prefix);
        if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != digits.npos)
            return std::nullopt;
        // Leading zeros go before the length is checked, so "$0000000001" is 1, while nine
        // significant digits are refused. All zeros leave one "0" to convert.
        const std::size_t firstSignificant = digits.find_first_not_of('0');
        digits = firstSignificant == digits.npos ? "0" : digits.substr(firstSignificant);
        if (digits.size() > 8)
            return std::nullopt;
        std::uint32_t pattern = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), pattern, 16);
        // Eight digits fill all 32 bits, and the top one becomes the sign: "$FFFFFFFF" gives -1.
        return static_cast<std::int32_t>(pattern);
    }

    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-'))
            return std::nullopt; // from_chars would take this second sign
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text and values out of range set the error; trailing characters show only in end,
    // which for "12a" stops at the "a".
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> parsed = nocturo::parseWholeNumber(text);
    check(parsed == referenceParse(text));

    // Two defaults show that a refused text returns the caller's value and not a fixed one.
    check(nocturo::strToIntDef(text, 0) == parsed.value_or(0));
    check(nocturo::strToIntDef(text, -1) == parsed.value_or(-1));
    try {
        const std::int32_t strict = nocturo::strToInt(text);
        // An empty optional never equals a number, so this also aborts when strToInt accepts what
        // the parser refused.
        check(parsed == strict);
    } catch (const nocturo::EConvertError& error) {
        check(!parsed);
        const std::string expected = "'" + std::string(text) + "' is not a valid integer value";
        // The message is a C string: a NUL byte in the text ends it there.
        check(std::string_view(error.what()) == std::string_view(expected.c_str()));
    }

    if (parsed) {
        const std::string written = nocturo::intToStr(*parsed);
        // The number is compared and not the text, since "$10" and "16" are both 16.
        check(nocturo::parseWholeNumber(written) == parsed);
        check(written == std::to_string(*parsed));
    }
    return 0;
}
