#pragma once
// A settings file in INI form, read and written one key at a time: the text's rules
// are profile_text.h's, the way a save writes the file is file_save.h's.
//
// The object holds only the path and the system's file operations. Reading never
// creates or changes the file. Writing a key rewrites only that key's line (or adds
// it to its section, or adds the section) and keeps every other line and the file's
// line-end style. Temporary files of earlier saves whose process has gone are removed.

#include "file_path.h"
#include "file_system.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nocturo {

class IniFile {
public:
    IniFile(FilePath path, FileSystem& files);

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
    FileSystem& files_;
    // Temporaries left by crashed saves are looked for at the first write only: the
    // window makes one IniFile per Save, and its own writes leave none behind.
    bool staleTemporariesRemoved_ = false;
};

} // namespace nocturo
