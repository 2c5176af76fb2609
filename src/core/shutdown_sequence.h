#pragma once
// The Windows shutdown request as a sequence over a table of system functions, so
// that it can be checked without the system: open the own process token (0x28),
// look up "SeShutdownPrivilege", enable exactly that one privilege, close the token,
// then ask for power-off (flags 12) or restart (flags 6). Whatever the privilege steps
// give, the exit request is made (only a token that could not be opened skips the
// adjust and close steps); their error is kept to tell why, should the system refuse.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nocturo::power {

inline constexpr std::uint32_t kTokenAdjustPrivileges = 0x20;
inline constexpr std::uint32_t kTokenQuery = 0x8;
inline constexpr std::uint32_t kSePrivilegeEnabled = 2;
inline constexpr std::uint32_t kEwxReboot = 2;
inline constexpr std::uint32_t kEwxForce = 4;
inline constexpr std::uint32_t kEwxPowerOff = 8;
inline constexpr std::uint32_t kErrorNotAllAssigned = 1300;
inline constexpr const char* kShutdownPrivilegeName = "SeShutdownPrivilege";

// Power action = the selected index of the action list: 0 switches off, anything
// else (1, or -1 with no entry selected) restarts.
std::uint32_t exitFlagsFor(int powerAction);

using Handle = void*;

struct Luid {
    std::uint32_t lowPart = 0;
    std::int32_t highPart = 0;
};

// TOKEN_PRIVILEGES with exactly one entry.
struct OnePrivilege {
    std::uint32_t privilegeCount = 1;
    Luid luid;
    std::uint32_t attributes = 0;
};

struct ShutdownApi {
    std::function<Handle()> getCurrentProcess;
    std::function<bool(Handle process, std::uint32_t desiredAccess, Handle* token)>
        openProcessToken;
    std::function<bool(const char* systemName, const char* name, Luid* luid)> lookupPrivilegeValueA;
    std::function<bool(Handle token, bool disableAll, const OnePrivilege& newState)>
        adjustTokenPrivileges;
    std::function<bool(Handle handle)> closeHandle;
    std::function<bool(std::uint32_t flags, std::uint32_t reason)> exitWindowsEx;
    std::function<std::uint32_t()> getLastError;
    // GetTokenInformation(TokenPrivileges): the privileges the token holds, enabled or not.
    std::function<bool(Handle token, std::vector<Luid>* privileges)> tokenPrivileges;
};

// What became of the exit request: accepted, or refused with the error code that tells
// why (the privilege steps' when one of them failed: the cause comes first; otherwise
// the exit request's own; 0 when the system gave none).
struct SequenceResult {
    bool accepted = true;
    std::uint32_t error = 0;
};

SequenceResult runShutdownSequence(const ShutdownApi& api, int powerAction);

// Whether the token of this process holds "SeShutdownPrivilege" at all (it need not be
// enabled: the sequence enables it); nothing when the token could not be read.
std::optional<bool> holdsShutdownPrivilege(const ShutdownApi& api);

} // namespace nocturo::power
