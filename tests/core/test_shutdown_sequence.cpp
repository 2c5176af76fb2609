/*
 * Checks which system calls switch off or restart the machine, in what order, and what is reported
 * back, without touching the real system. RecordingApi fills a ShutdownApi with lambdas that log
 * calls as text and answer as the test has set them up. The tests pass that table to
 * runShutdownSequence or holdsShutdownPrivilege and compare the log or the result. The steps share
 * one lastError, which a later step overwrites, so a cause has to be read before the next step
 * runs.
 */
#include "shutdown_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace nocturo::power;

// A table of system functions that writes down each call with its arguments.
class RecordingApi {
public:
    // The lambdas capture this, so a copied or moved object would go on writing to the original.
    // tokenOpens is fixed here, whereas errorAfter, exitAccepted and heldPrivileges are read at
    // call time and can be set after construction.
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
            // A missing key reads as 0, because operator[] inserts a zero. The "open" error
            // applies only when opening fails.
            lastError = tokenOpens ? 0 : errorAfter["open"];
            return tokenOpens;
        };
        api.lookupPrivilegeValueA = [this](const char* systemName, const char* privilege,
                                           Luid* luid) {
            // A null system name is logged as "local", since a null pointer must not be put into a
            // std::string.
            calls.push_back(std::string("LookupPrivilegeValueA ") +
                            (systemName ? systemName : "local") + " " + privilege);
            *luid = Luid{.lowPart = 0x13, .highPart = 7};
            after("lookup");
            return true;
        };
        api.adjustTokenPrivileges = [this](Handle token, bool disableAll,
                                           const OnePrivilege& state) {
            // The low half of the Luid is written in hexadecimal and the high half in decimal,
            // hence "0x13:7" in the expected log.
            std::ostringstream call;
            call << "AdjustTokenPrivileges " << name(token) << " disableAll=" << disableAll
                 << " count=" << state.privilegeCount << " luid=" << hex(state.luid.lowPart) << ":"
                 << state.luid.highPart << " attributes=" << state.attributes;
            calls.push_back(call.str());
            after("adjust");
            return true; // also without the privilege: then it leaves ERROR_NOT_ALL_ASSIGNED
        };
        api.closeHandle = [this](Handle handle) {
            calls.push_back("CloseHandle " + name(handle));
            return true;
        };
        api.exitWindowsEx = [this](std::uint32_t flags, std::uint32_t reason) {
            calls.push_back("ExitWindowsEx " + std::to_string(flags) + " " +
                            std::to_string(reason));
            after("exit");
            return exitAccepted;
        };
        // Not logged, so the expected call lists do not depend on when or how often the error is
        // read.
        api.getLastError = [this] { return lastError; };
        api.tokenPrivileges = [this](Handle token, std::vector<Luid>* privileges) {
            calls.push_back("GetTokenInformation " + name(token) + " TokenPrivileges");
            *privileges = heldPrivileges;
            return true;
        };
    }

    ShutdownApi api;
    std::vector<std::string> calls;
    // What the system does: the error each step leaves, whether it takes the exit request,
    // the privileges the token holds.
    std::map<std::string, std::uint32_t> errorAfter;
    bool exitAccepted = false; // refused, as on an account without the privilege
    // The second entry equals the Luid that lookupPrivilegeValueA hands out, so the privilege
    // counts as held unless a test replaces the list.
    std::vector<Luid> heldPrivileges{{0x17, 0}, {0x13, 7}};
    std::uint32_t lastError = 0;

private:
    // Each step leaves its error behind as the system's functions do.
    void after(const char* step) { lastError = errorAfter[step]; }

    // Words instead of addresses keep the log the same from run to run, and "unknown-handle" shows
    // up a handle that this table did not give out.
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

    // Only the addresses of these two serve, as distinct handles; their values are not read.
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
    // Comparing the whole list pins the order and also catches an extra call. The token is closed
    // before the exit request goes out.
    EXPECT_EQ(system.calls, expected);
}

// 0 switches off (8 | force 4); anything else restarts (2 | force 4), including -1 for
// no entry selected in the action list.
INSTANTIATE_TEST_SUITE_P(PowerActions, ShutdownSequence,
                         testing::Values(ActionCase{0, 12}, ActionCase{1, 6}, ActionCase{-1, 6},
                                         ActionCase{7, 6}),
                         [](const auto& paramInfo) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so -1 becomes "minus_1".
                             const int action = paramInfo.param.powerAction;
                             return action < 0 ? "minus_" + std::to_string(-action)
                                               : std::to_string(action);
                         });

TEST(ShutdownSequenceWithoutToken, SkipsAdjustAndCloseButStillAsksForTheAction)
{
    RecordingApi system(/*tokenOpens=*/false);
    runShutdownSequence(system.api, 0);

    // The privilege is still looked up, but without a token there is nothing to adjust or to
    // close.
    const std::vector<std::string> expected{
        "GetCurrentProcess",
        "OpenProcessToken process 0x28",
        "LookupPrivilegeValueA local SeShutdownPrivilege",
        "ExitWindowsEx 12 0",
    };
    EXPECT_EQ(system.calls, expected);
}

// What the system answered: the exit request's own result; when refused, the error of
// the privilege steps first (the cause), else the exit request's.
struct ResultCase {
    // Also used as the test's name, which is why the words are joined by underscores.
    const char* name;
    bool tokenOpens;
    // Keyed by step: "open", "lookup", "adjust" or "exit". A step left out ends with error 0.
    std::map<std::string, std::uint32_t> errorAfter;
    // What the fake system answers; the next two fields are what the sequence should report.
    bool exitAccepted;
    bool accepted;
    std::uint32_t error;
};

class ShutdownSequenceResult : public testing::TestWithParam<ResultCase> {};

TEST_P(ShutdownSequenceResult, TellsWhetherTheSystemTookTheRequestAndWhyNot)
{
    const ResultCase& c = GetParam();
    RecordingApi system(c.tokenOpens);
    system.errorAfter = c.errorAfter;
    system.exitAccepted = c.exitAccepted;

    const SequenceResult result = runShutdownSequence(system.api, 0);

    EXPECT_EQ(result.accepted, c.accepted);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(system.calls.back(), "ExitWindowsEx 12 0") << "the request is made in every case";
}

// In the row "privilege_not_assigned_is_the_cause" the adjust step leaves kErrorNotAllAssigned and
// the exit step then overwrites it with 1314, so the result is right only if the first code was
// kept. An accepted request reports 0 even if the privilege was not assigned.
INSTANTIATE_TEST_SUITE_P(
    Answers, ShutdownSequenceResult,
    testing::Values(
        ResultCase{"accepted", true, {}, true, true, 0},
        ResultCase{"accepted_though_the_privilege_was_not_assigned",
                   true,
                   {{"adjust", kErrorNotAllAssigned}},
                   true,
                   true,
                   0},
        ResultCase{"refused_by_the_exit_request", true, {{"exit", 1314}}, false, false, 1314},
        ResultCase{"privilege_not_assigned_is_the_cause",
                   true,
                   {{"adjust", kErrorNotAllAssigned}, {"exit", 1314}},
                   false,
                   false,
                   kErrorNotAllAssigned},
        ResultCase{
            "token_not_opened_is_the_cause", false, {{"open", 5}, {"exit", 1314}}, false, false, 5},
        ResultCase{"refused_without_a_code", true, {}, false, false, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The token is opened with access 0x8, where the shutdown sequence asks for 0x28, and no adjust
// call may appear in the log.
TEST(ShutdownPrivilegeHeld, IsReadFromTheTokenWithoutChangingIt)
{
    RecordingApi system;
    EXPECT_EQ(holdsShutdownPrivilege(system.api), std::optional<bool>(true));
    const std::vector<std::string> expected{
        "GetCurrentProcess",
        "OpenProcessToken process 0x8",
        "LookupPrivilegeValueA local SeShutdownPrivilege",
        "GetTokenInformation token TokenPrivileges",
        "CloseHandle token",
    };
    EXPECT_EQ(system.calls, expected);

    // The low half still matches and only the high half differs, 8 against 7, so both halves have
    // to be compared.
    system.heldPrivileges = {{0x17, 0}, {0x13, 8}};
    EXPECT_EQ(holdsShutdownPrivilege(system.api), std::optional<bool>(false));

    RecordingApi noToken(/*tokenOpens=*/false);
    // An empty optional keeps "could not find out" apart from a definite false.
    EXPECT_EQ(holdsShutdownPrivilege(noToken.api), std::nullopt) << "unknown, not refused";
}

} // namespace
