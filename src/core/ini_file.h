#pragma once
// A settings file in INI form, read and written one key at a time, the way users
// expect from files they edit by hand: names matched without regard to case,
// blanks around names and values ignored, a value in matching quotes read without
// them, LF or CRLF line ends, ";" comment lines and unknown lines skipped, the
// first matching key wins, at most 2047 characters of a value.
//
// The object holds only the path. Reading never creates or changes the file.
// Writing a key rewrites only that key's line (or adds it to its section, or adds
// the section) and keeps every other line and the file's line-end style. A file this
// user may not write is left as it is and the write fails. Otherwise the new content
// replaces the file atomically (a temporary file beside it, flushed, given the file's
// owner and mode, renamed over it) when such a file can be made and take its place;
// when it cannot (a folder the user may not write, a file with other hard links or of
// an owner the user cannot give away) the content goes into the file itself, flushed.
// A symbolic link stays a link; its target is written. Temporary files of earlier
// saves whose process has gone are removed.

#include "file_path.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nocturo {

class IniFile {
public:
    explicit IniFile(FilePath path);

    [[nodiscard]] const FilePath& fileName() const { return path_; }

    [[nodiscard]] std::string readString(std::string_view section, std::string_view key,
                                         std::string_view fallback) const;
    // Lenient: the fallback when the key is absent or its text is no whole number.
    [[nodiscard]] std::int32_t readInteger(std::string_view section, std::string_view key,
                                           std::int32_t fallback) const;
    // A lenient whole number with default 1 or 0; true when it is not 0.
    [[nodiscard]] bool readBool(std::string_view section, std::string_view key,
                                bool fallback) const;

    // Each throws EIniFileException "Unable to write to <full path>" on failure.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

private:
    FilePath path_;
    // Temporaries left by crashed saves are looked for at the first write only: the
    // window makes one IniFile per Save, and its own writes leave none behind.
    bool staleTemporariesRemoved_ = false;
};

} // namespace nocturo
