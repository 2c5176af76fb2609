#include "win32_shutdown.h"

#include "platform.h"

#include <windows.h>

namespace nocturo::power {

ShutdownApi win32ShutdownApi()
{
    return ShutdownApi{
        .getCurrentProcess = [] { return static_cast<Handle>(GetCurrentProcess()); },
        .openProcessToken =
            [](Handle process, std::uint32_t desiredAccess, Handle* token) {
                HANDLE opened = nullptr;
                const bool ok = OpenProcessToken(process, desiredAccess, &opened) != FALSE;
                *token = opened;
                return ok;
            },
        .lookupPrivilegeValueA =
            [](const char* systemName, const char* name, Luid* luid) {
                LUID found{};
                const bool ok = LookupPrivilegeValueA(systemName, name, &found) != FALSE;
                *luid = Luid{.lowPart = found.LowPart, .highPart = found.HighPart};
                return ok;
            },
        .adjustTokenPrivileges =
            [](Handle token, bool disableAll, const OnePrivilege& newState) {
                TOKEN_PRIVILEGES privileges{};
                privileges.PrivilegeCount = newState.privilegeCount;
                privileges.Privileges[0].Luid.LowPart = newState.luid.lowPart;
                privileges.Privileges[0].Luid.HighPart = newState.luid.highPart;
                privileges.Privileges[0].Attributes = newState.attributes;
                return AdjustTokenPrivileges(token, disableAll ? TRUE : FALSE, &privileges, 0,
                                             nullptr, nullptr) != FALSE;
            },
        .closeHandle = [](Handle handle) { return CloseHandle(handle) != FALSE; },
        .exitWindowsEx = [](std::uint32_t flags,
                            std::uint32_t reason) { return ExitWindowsEx(flags, reason) != FALSE; },
    };
}

} // namespace nocturo::power

namespace nocturo::platform {

void requestShutdown(int powerAction)
{
    power::runShutdownSequence(power::win32ShutdownApi(), powerAction);
}

} // namespace nocturo::platform
