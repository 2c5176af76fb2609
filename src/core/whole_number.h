#pragma once
// The one text form of a whole number the program accepts: spaces (code 32 only)
// before; then an optional sign and decimal digits within the 32-bit range, or one
// of the prefixes "$", "x", "X", "0x", "0X" and at most eight significant hex digits
// read as a signed 32-bit pattern; nothing after the last digit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nocturo {

std::optional<std::int32_t> parseWholeNumber(std::string_view text);

// Strict: throws EConvertError "'<text>' is not a valid integer value".
std::int32_t strToInt(std::string_view text);

// Lenient: the default for any text that is no whole number.
std::int32_t strToIntDef(std::string_view text, std::int32_t fallback);

// Decimal, "-" before a negative number, no "+" and no leading zeros.
std::string intToStr(std::int32_t value);

} // namespace nocturo
