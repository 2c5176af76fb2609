// Any bytes as a settings file: reading must not fail, and writing one key must
// leave every other key reading as before, read back itself, keep the file's mark
// (UTF-8, UTF-16 little- or big-endian) and be stable when repeated.
//
// An input that starts with byte 1 or 2 is the rest of it as UTF-16 text, little- or
// big-endian with its mark, each byte one code unit: the dictionary's words and the
// corpus's files then make UTF-16 files as easily as 8-bit ones.

#include "ini_file.h"
#include "platform.h"
#include "whole_number.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Key {
    const char* section;
    const char* name;
};

// The program's six keys, one in another section, and names that differ only in case.
constexpr std::array<Key, 9> kKeys{{{"Settings", "Countdown"},
                                    {"Settings", "AutoCountdown"},
                                    {"Settings", "HH"},
                                    {"Settings", "mm"},
                                    {"Settings", "ss"},
                                    {"Settings", "mode"},
                                    {"Other", "HH"},
                                    {"settings", "hh"},
                                    {"SETTINGS", "MODE"}}};
constexpr std::size_t kWritableKeys = 6;
constexpr const char* kAbsent = "\x01<absent>";

const fs::path& workDirectory()
{
    static const fs::path directory = [] {
        std::random_device random;
        fs::path path;
        do {
            path = fs::temp_directory_path() / ("nocturo-fuzz-ini-" + std::to_string(random()));
        } while (!fs::create_directory(path));
        static const fs::path removeAtExit = path;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(removeAtExit, ignored);
        });
        return path;
    }();
    return directory;
}

std::array<std::string, kKeys.size()> readAll(const nocturo::IniFile& ini)
{
    std::array<std::string, kKeys.size()> values;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        values[i] = ini.readString(kKeys[i].section, kKeys[i].name, kAbsent);
        check(values[i].size() <= 2047 || values[i] == kAbsent);
        const std::string text = values[i] == kAbsent ? "" : values[i];
        check(ini.readInteger(kKeys[i].section, kKeys[i].name, 7) == nocturo::strToIntDef(text, 7));
        check(ini.readBool(kKeys[i].section, kKeys[i].name, false) ==
              (nocturo::strToIntDef(text, 0) != 0));
        check(ini.readBool(kKeys[i].section, kKeys[i].name, true) ==
              (nocturo::strToIntDef(text, 1) != 0));
    }
    return values;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

// The settings file's bytes for the input.
std::string fileFor(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty() || (input[0] != 1 && input[0] != 2))
        return std::string(input);
    const bool bigEndian = input[0] == 2;
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : input.substr(1)) {
        bytes.push_back(bigEndian ? '\0' : c);
        bytes.push_back(bigEndian ? c : '\0');
    }
    return bytes;
}

std::string_view markOf(std::string_view bytes)
{
    for (const std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
        if (bytes.starts_with(mark))
            return mark;
    return {};
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path path = workDirectory() / "nocturo.INI";
    const std::string file = fileFor(data, size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    nocturo::IniFile ini(path, nocturo::platform::fileSystem());
    const auto before = readAll(ini);
    check(fileBytes(path) == file); // reading changed nothing

    // The key and the value written follow from the input, the value as the save writes it.
    std::int32_t number = 0;
    std::memcpy(&number, data, std::min(size, sizeof number));
    const std::size_t written = size % kWritableKeys;
    const std::string value = nocturo::intToStr(number);
    ini.writeString(kKeys[written].section, kKeys[written].name, value);

    const auto after = readAll(ini);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const bool sameKey = equalsIgnoringCase(kKeys[i].section, kKeys[written].section) &&
                             equalsIgnoringCase(kKeys[i].name, kKeys[written].name);
        check(sameKey ? after[i] == value : after[i] == before[i]);
    }

    const std::string once = fileBytes(path);
    check(markOf(once) == markOf(file));
    ini.writeString(kKeys[written].section, kKeys[written].name, value);
    check(fileBytes(path) == once);
    return 0;
}
