#include "shutdown_sequence.h"

namespace nocturo::power {

std::uint32_t exitFlagsFor(int powerAction)
{
    return (powerAction == 0 ? kEwxPowerOff : kEwxReboot) | kEwxForce;
}

void runShutdownSequence(const ShutdownApi& api, int powerAction)
{
    const Handle process = api.getCurrentProcess();
    Handle token = nullptr;
    const bool tokenOpened =
        api.openProcessToken(process, kTokenAdjustPrivileges | kTokenQuery, &token);

    OnePrivilege shutdownPrivilege;
    shutdownPrivilege.privilegeCount = 1;
    api.lookupPrivilegeValueA(nullptr, kShutdownPrivilegeName, &shutdownPrivilege.luid);
    shutdownPrivilege.attributes = kSePrivilegeEnabled;

    // Without a token there is nothing to adjust or close; the exit request is made anyway.
    if (tokenOpened) {
        api.adjustTokenPrivileges(token, false, shutdownPrivilege);
        api.closeHandle(token);
    }
    api.exitWindowsEx(exitFlagsFor(powerAction), 0);
}

} // namespace nocturo::power
