#pragma once
// One running program per settings file and login session: a second start with the same
// file in the same session asks the running one to show its window and ends. The running
// one is found by a name made from the settings file's full path (resolved by the system
// first: links followed, and on Windows folded to one case) and the session, so that
// copies with different files, or in other sessions, run side by side and a start with
// the same file, however it was named, finds the first.

#include <string>
#include <string_view>

namespace nocturo {

// 16 lower-case hexadecimal digits that stand for the path (64-bit FNV-1a of its bytes):
// stable from one start and one build to the next.
std::string instanceKeyFor(std::string_view resolvedSettingsPath);

// The well-known name on the session bus of the program using that file in that login
// session (Linux). Every session of a user may share one session bus (dbus-user-session):
// a start in another session (a remote desktop beside the console) must not find the
// program whose window is on the other screen. An empty loginSession (none known) gives
// the name of earlier builds, shared by the user's sessions.
std::string instanceBusNameFor(std::string_view resolvedSettingsPath,
                               std::string_view loginSession);

// The login session named by a process's control groups (the text of /proc/PID/cgroup):
// the ID of the "session-ID.scope" that systemd-logind put the session's processes in;
// empty when the process is in none (started by the user's service manager, for one).
std::string loginSessionOfCgroups(std::string_view cgroupText);

// The name of the object in the session's namespace held by the program using that
// file (Windows).
std::string instanceObjectNameFor(std::string_view resolvedSettingsPath);

// The object at which the running program answers on the bus.
inline constexpr std::string_view kInstanceObjectPath = "/org/nocturo/nocturo";

} // namespace nocturo
