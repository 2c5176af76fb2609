#pragma once
// One running program per settings file: a second start with the same file asks the
// running one to show its window and ends. The running one is found by a name made
// from the settings file's full path (resolved by the system first: links followed,
// and on Windows folded to one case), so that copies with different files run side
// by side and a start with the same file, however it was named, finds the first.

#include <string>
#include <string_view>

namespace nocturo {

// 16 lower-case hexadecimal digits that stand for the path (64-bit FNV-1a of its bytes):
// stable from one start and one build to the next.
std::string instanceKeyFor(std::string_view resolvedSettingsPath);

// The well-known name on the session bus of the program using that file (Linux).
std::string instanceBusNameFor(std::string_view resolvedSettingsPath);

// The name of the object in the session's namespace held by the program using that
// file (Windows).
std::string instanceObjectNameFor(std::string_view resolvedSettingsPath);

// The object at which the running program answers on the bus.
inline constexpr std::string_view kInstanceObjectPath = "/org/nocturo/nocturo";

} // namespace nocturo
