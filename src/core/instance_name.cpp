#include "instance_name.h"

#include <algorithm>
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

std::string instanceBusNameFor(std::string_view resolvedSettingsPath, std::string_view loginSession)
{
    // An element of a bus name may not begin with a digit, and holds only letters, digits,
    // "_" and "-".
    std::string name(kProgramId);
    name += ".f";
    name += instanceKeyFor(resolvedSettingsPath);
    if (loginSession.empty())
        return name;
    // logind's session IDs are short and alphanumeric ("3", "c2"): kept readable; any
    // other text stands for itself through its key.
    constexpr std::size_t kReadableLength = 32;
    const bool readable =
        loginSession.size() <= kReadableLength &&
        std::all_of(loginSession.begin(), loginSession.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
    name += readable ? ".s" : ".k";
    name += readable ? std::string(loginSession) : instanceKeyFor(loginSession);
    return name;
}

std::string loginSessionOfCgroups(std::string_view cgroupText)
{
    // One line per hierarchy, "ID:controllers:path". logind puts a session's processes in
    // "session-ID.scope", the first element of the path after the slices
    // ("/user.slice/user-1000.slice/session-3.scope/..."), in the unified hierarchy ("0::")
    // and in systemd's own ("name=systemd") alike. A scope deeper down (the user's service
    // manager makes its own) is not logind's.
    constexpr std::string_view kPrefix = "session-";
    constexpr std::string_view kScope = ".scope";
    constexpr std::string_view kSlice = ".slice";
    const auto endsWith = [](std::string_view text, std::string_view end) {
        return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
    };
    while (!cgroupText.empty()) {
        const std::size_t lineEnd = cgroupText.find('\n');
        const std::string_view line = cgroupText.substr(0, lineEnd);
        cgroupText.remove_prefix(lineEnd == std::string_view::npos ? cgroupText.size()
                                                                   : lineEnd + 1);
        const std::size_t pathStart = line.find(":/");
        if (pathStart == std::string_view::npos)
            continue;
        std::string_view path = line.substr(pathStart + 2);
        std::string_view element;
        do {
            const std::size_t end = path.find('/');
            element = path.substr(0, end);
            path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
        } while (endsWith(element, kSlice));
        if (element.size() > kPrefix.size() + kScope.size() &&
            element.substr(0, kPrefix.size()) == kPrefix && endsWith(element, kScope))
            return std::string(
                element.substr(kPrefix.size(), element.size() - kPrefix.size() - kScope.size()));
    }
    return {};
}

std::string instanceObjectNameFor(std::string_view resolvedSettingsPath)
{
    // Local\ is the namespace of the login session: a program of the same user in
    // another session (a remote desktop beside the console), like another user's, has
    // its own.
    std::string name = "Local\\";
    name += kProgramId;
    name += '.';
    name += instanceKeyFor(resolvedSettingsPath);
    return name;
}

} // namespace nocturo
