#include "shutdown_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace nocturo::power;

// A table of system functions that writes down each call with its arguments.
class RecordingApi {
public:
    explicit RecordingApi(bool tokenOpens = true)
    {
        api.getCurrentProcess = [this] {
            calls.push_back("GetCurrentProcess");
            return Handle{&process_};
        };
        api.openProcessToken = [this, tokenOpens](Handle process, std::uint32_t access,
                                                  Handle* token) {
            calls.push_back("OpenProcessToken " + name(process) + " " + hex(access));
            if (tokenOpens)
                *token = &token_;
            return tokenOpens;
        };
        api.lookupPrivilegeValueA = [this](const char* systemName, const char* privilege,
                                           Luid* luid) {
            calls.push_back(std::string("LookupPrivilegeValueA ") +
                            (systemName ? systemName : "local") + " " + privilege);
            *luid = Luid{.lowPart = 0x13, .highPart = 7};
            return true;
        };
        api.adjustTokenPrivileges = [this](Handle token, bool disableAll,
                                           const OnePrivilege& state) {
            std::ostringstream call;
            call << "AdjustTokenPrivileges " << name(token) << " disableAll=" << disableAll
                 << " count=" << state.privilegeCount << " luid=" << hex(state.luid.lowPart) << ":"
                 << state.luid.highPart << " attributes=" << state.attributes;
            calls.push_back(call.str());
            return true;
        };
        api.closeHandle = [this](Handle handle) {
            calls.push_back("CloseHandle " + name(handle));
            return true;
        };
        api.exitWindowsEx = [this](std::uint32_t flags, std::uint32_t reason) {
            calls.push_back("ExitWindowsEx " + std::to_string(flags) + " " +
                            std::to_string(reason));
            return false; // refused, as on an account without the privilege
        };
    }

    ShutdownApi api;
    std::vector<std::string> calls;

private:
    std::string name(Handle handle) const
    {
        if (handle == &process_)
            return "process";
        return handle == &token_ ? "token" : "unknown-handle";
    }
    static std::string hex(std::uint32_t value)
    {
        std::ostringstream text;
        text << "0x" << std::hex << value;
        return text.str();
    }

    int process_ = 0;
    int token_ = 0;
};

struct ActionCase {
    int powerAction;
    std::uint32_t flags;
};

class ShutdownSequence : public testing::TestWithParam<ActionCase> {};

TEST_P(ShutdownSequence, EnablesThePrivilegeThenAsksForTheAction)
{
    const auto [powerAction, flags] = GetParam();
    EXPECT_EQ(exitFlagsFor(powerAction), flags);

    RecordingApi system;
    runShutdownSequence(system.api, powerAction);

    const std::vector<std::string> expected{
        "GetCurrentProcess",
        "OpenProcessToken process 0x28",
        "LookupPrivilegeValueA local SeShutdownPrivilege",
        "AdjustTokenPrivileges token disableAll=0 count=1 luid=0x13:7 attributes=2",
        "CloseHandle token",
        "ExitWindowsEx " + std::to_string(flags) + " 0",
    };
    EXPECT_EQ(system.calls, expected);
}

// 0 switches off (8 | force 4); anything else restarts (2 | force 4), including -1 for
// no entry selected in the action list.
INSTANTIATE_TEST_SUITE_P(PowerActions, ShutdownSequence,
                         testing::Values(ActionCase{0, 12}, ActionCase{1, 6}, ActionCase{-1, 6},
                                         ActionCase{7, 6}),
                         [](const auto& paramInfo) {
                             const int action = paramInfo.param.powerAction;
                             return action < 0 ? "minus_" + std::to_string(-action)
                                               : std::to_string(action);
                         });

TEST(ShutdownSequenceWithoutToken, SkipsAdjustAndCloseButStillAsksForTheAction)
{
    RecordingApi system(/*tokenOpens=*/false);
    runShutdownSequence(system.api, 0);

    const std::vector<std::string> expected{
        "GetCurrentProcess",
        "OpenProcessToken process 0x28",
        "LookupPrivilegeValueA local SeShutdownPrivilege",
        "ExitWindowsEx 12 0",
    };
    EXPECT_EQ(system.calls, expected);
}

} // namespace
