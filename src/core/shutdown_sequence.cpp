/*
 * Asks Windows to power off or restart after trying to enable the shutdown privilege, and can tell
 * separately whether the process token holds that privilege. Every system call goes through the
 * ShutdownApi table the caller passes in, so an empty entry that gets called throws. Both token
 * functions close the token they opened, and nothing is kept between calls.
 */
#include "shutdown_sequence.h"

#include <algorithm>

namespace nocturo::power {

std::uint32_t exitFlagsFor(int powerAction)
{
    return (powerAction == 0 ? kEwxPowerOff : kEwxReboot) | kEwxForce;
}

SequenceResult runShutdownSequence(const ShutdownApi& api, int powerAction)
{
    // The first error of the privilege steps; ERROR_NOT_ALL_ASSIGNED comes with success.
    std::uint32_t privilegeError = 0;
    const auto keepError = [&](bool ok) {
        // Read before any further system call, which could overwrite the last error.
        const std::uint32_t error = api.getLastError();
        if (privilegeError == 0 && (!ok || error == kErrorNotAllAssigned))
            privilegeError = error;
    };

    const Handle process = api.getCurrentProcess();
    Handle token = nullptr;
    const bool tokenOpened =
        api.openProcessToken(process, kTokenAdjustPrivileges | kTokenQuery, &token);
    if (!tokenOpened)
        keepError(false);

    OnePrivilege shutdownPrivilege;
    shutdownPrivilege.privilegeCount = 1;
    keepError(api.lookupPrivilegeValueA(nullptr, kShutdownPrivilegeName, &shutdownPrivilege.luid));
    shutdownPrivilege.attributes = kSePrivilegeEnabled;

    // Without a token there is nothing to adjust or close; the exit request is made anyway.
    if (tokenOpened) {
        keepError(api.adjustTokenPrivileges(token, false, shutdownPrivilege));
        // Closed only after keepError has read the adjust step's error.
        api.closeHandle(token);
    }
    if (api.exitWindowsEx(exitFlagsFor(powerAction), 0))
        return {};
    const std::uint32_t exitError = api.getLastError();
    return {.accepted = false, .error = privilegeError != 0 ? privilegeError : exitError};
}

std::optional<bool> holdsShutdownPrivilege(const ShutdownApi& api)
{
    Handle token = nullptr;
    if (!api.openProcessToken(api.getCurrentProcess(), kTokenQuery, &token))
        return std::nullopt;
    Luid wanted;
    std::vector<Luid> held;
    // A failed lookup skips reading the token, but the token is closed below either way.
    const bool read = api.lookupPrivilegeValueA(nullptr, kShutdownPrivilegeName, &wanted) &&
                      api.tokenPrivileges(token, &held);
    api.closeHandle(token);
    if (!read)
        return std::nullopt;
    // A token that was read but lists no privileges gives false, not nullopt.
    return std::any_of(held.begin(), held.end(), [&](const Luid& luid) {
        return luid.lowPart == wanted.lowPart && luid.highPart == wanted.highPart;
    });
}

} // namespace nocturo::power
