#include "instance_name.h"

#include <cstdint>

namespace nocturo {

namespace {

// The project's reverse domain name, as the AppStream id has it.
constexpr std::string_view kProgramId = "org.nocturo.nocturo";

} // namespace

std::string instanceKeyFor(std::string_view resolvedSettingsPath)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : resolvedSettingsPath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string key(16, '0');
    for (auto digit = key.rbegin(); digit != key.rend(); ++digit, hash >>= 4U)
        *digit = kDigits[hash & 0xFU];
    return key;
}

std::string instanceBusNameFor(std::string_view resolvedSettingsPath)
{
    // An element of a bus name may not begin with a digit.
    std::string name(kProgramId);
    name += ".f";
    name += instanceKeyFor(resolvedSettingsPath);
    return name;
}

std::string instanceObjectNameFor(std::string_view resolvedSettingsPath)
{
    // Local\ is the namespace of the user's own session: another user's program, or
    // the same user's in another session, has its own.
    std::string name = "Local\\";
    name += kProgramId;
    name += '.';
    name += instanceKeyFor(resolvedSettingsPath);
    return name;
}

} // namespace nocturo
