/*
 * Reads and writes single keys by working on the settings file's whole text. The typed reads all
 * end in readString and the typed writes in writeString. No text is kept between calls, so a run
 * of writes that fails midway leaves the earlier keys saved.
 */
#include "ini_file.h"

#include "errors.h"
#include "file_save.h"
#include "profile_text.h"
#include "whole_number.h"

#include <optional>
#include <utility>

namespace nocturo {

IniFile::IniFile(FilePath path, FileSystem& files) : path_(std::move(path)), files_(files) {}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const
{
    const std::optional<std::string> content = files_.read(path_);
    // No content gives the same result as an absent key; the caller cannot tell them apart.
    if (!content)
        return std::string(fallback);
    std::optional<std::string> value = profileValue(*content, section, key);
    return value ? std::move(*value) : std::string(fallback);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t fallback) const
{
    return strToIntDef(readString(section, key, ""), fallback);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    // A stored "yes" is no whole number, so it reads as the fallback; "2" reads as true.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::optional<FilePath> written = saveFile(files_, path_, [&](std::string_view current) {
        return withProfileValue(current, section, key, value, files_.newFileLineEnd());
    });
    if (!written)
        throw EIniFileException("Unable to write to " + files_.displayPath(path_));
    // Reached only after a successful save, so a failed first write leaves this cleanup to a later
    // one.
    if (!staleTemporariesRemoved_) {
        removeStaleTemporaries(files_, *written);
        staleTemporariesRemoved_ = true;
    }
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    writeString(section, key, intToStr(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

} // namespace nocturo
