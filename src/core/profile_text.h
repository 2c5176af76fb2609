#pragma once
// The text of a settings file in INI form, read and edited the way users expect from
// files they write by hand: section and key names matched without regard to case,
// blanks around names and values ignored, a value in matching quotes read without
// them, LF, CRLF or a lone CR ending a line, ";" comment lines and unknown lines
// skipped, only the first section of a name and in it the first line of a key counted,
// at most 2047 characters of a value. The file is bytes, UTF-8 with its mark, or UTF-16
// little- or big-endian with its mark (Notepad's "Unicode"): values are read as UTF-8,
// and an edited file keeps its encoding and mark. Pure functions over the file's bytes:
// no file is touched.

#include <optional>
#include <string>
#include <string_view>

namespace nocturo {

// The value of `key` in `section`, or nothing when the section or the key is absent.
[[nodiscard]] std::optional<std::string>
profileValue(std::string_view content, std::string_view section, std::string_view key);

// `content` with `key` set to `value` in `section`: only that key's line rewritten (or
// added after the section's last key, or the section added at the end), every other
// character kept, in the file's own encoding. The lines written end as the file's
// first line does; a file with no line end yet ends them with `newFileLineEnd`.
[[nodiscard]] std::string withProfileValue(std::string_view content, std::string_view section,
                                           std::string_view key, std::string_view value,
                                           std::string_view newFileLineEnd);

} // namespace nocturo
