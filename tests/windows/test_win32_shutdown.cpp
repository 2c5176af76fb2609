// The Win32 shutdown request with the real privilege functions: only ExitWindowsEx is
// replaced, by a fake that records its arguments, so the test can never end the session.

#include "windows/win32_shutdown.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace nocturo::power {
namespace {

// Arguments of one exit request, kept as plain numbers so that a test can compare them with the
// flag sums it expects, such as 8 + 4 = 12.
struct ExitRequest {
    std::uint32_t flags = 0;
    std::uint32_t reason = 0;
};

// What the sequence handed to each function, and what the real functions answered.
struct Recording {
    // Names in call order. The tests compare the whole list, so a missing, repeated or reordered
    // step fails.
    std::vector<std::string> calls;
    Handle currentProcess = nullptr;
    Handle openedProcess = nullptr;
    std::uint32_t openAccess = 0;
    Handle openedToken = nullptr;
    // The sequence is expected to pass a null system name, so a null default would pass even if
    // the lookup never ran. This text makes the two cases differ.
    const char* lookupSystemName = "(not called)";
    std::string lookupName;
    Luid lookedUpLuid;
    Handle adjustedToken = nullptr;
    // Starts as the opposite of the expected false, for the same reason as the lookup's default.
    bool adjustDisableAll = true;
    OnePrivilege adjustState;
    DWORD adjustLastError = ~DWORD{0};
    Handle closedHandle = nullptr;
    std::vector<ExitRequest> exitRequests;
};

// The real table with every call recorded; ExitWindowsEx never reaches the system.
ShutdownApi recordingApi(Recording& rec)
{
    // The lambdas copy this table because they outlive the function, but they hold rec by
    // reference: the Recording must live as long as the returned table is used.
    const ShutdownApi real = win32ShutdownApi();
    ShutdownApi api;
    api.getCurrentProcess = [&rec, real] {
        rec.calls.emplace_back("process");
        rec.currentProcess = real.getCurrentProcess();
        return rec.currentProcess;
    };
    api.openProcessToken = [&rec, real](Handle process, std::uint32_t access, Handle* token) {
        rec.calls.emplace_back("open");
        rec.openedProcess = process;
        rec.openAccess = access;
        const bool ok = real.openProcessToken(process, access, token);
        // The token is read only after a successful open; a failed one is recorded as null.
        rec.openedToken = ok ? *token : nullptr;
        return ok;
    };
    api.lookupPrivilegeValueA = [&rec, real](const char* systemName, const char* name, Luid* luid) {
        rec.calls.emplace_back("lookup");
        rec.lookupSystemName = systemName;
        // A std::string cannot be built from a null pointer, so a null name is recorded as empty.
        rec.lookupName = name != nullptr ? name : "";
        const bool ok = real.lookupPrivilegeValueA(systemName, name, luid);
        rec.lookedUpLuid = *luid;
        return ok;
    };
    api.adjustTokenPrivileges = [&rec, real](Handle token, bool disableAll,
                                             const OnePrivilege& newState) {
        rec.calls.emplace_back("adjust");
        rec.adjustedToken = token;
        rec.adjustDisableAll = disableAll;
        rec.adjustState = newState;
        // AdjustTokenPrivileges can return true without having assigned the privilege, and only
        // the last error tells. Setting it to an impossible value first keeps a leftover
        // ERROR_SUCCESS from passing for the call's own result.
        SetLastError(~DWORD{0});
        const bool ok = real.adjustTokenPrivileges(token, disableAll, newState);
        // ERROR_NOT_ALL_ASSIGNED here would mean the privilege was not enabled.
        rec.adjustLastError = GetLastError();
        return ok;
    };
    api.closeHandle = [&rec, real](Handle handle) {
        rec.calls.emplace_back("close");
        rec.closedHandle = handle;
        return real.closeHandle(handle);
    };
    // Answers true without calling the real function, so the sequence carries on as if Windows had
    // accepted the request.
    api.exitWindowsEx = [&rec](std::uint32_t flags, std::uint32_t reason) {
        rec.calls.emplace_back("exit");
        rec.exitRequests.push_back({flags, reason});
        return true;
    };
    // These two are passed through unrecorded, so the expected call lists do not mention them.
    api.getLastError = real.getLastError;
    api.tokenPrivileges = real.tokenPrivileges;
    return api;
}

// Asks Windows directly instead of going through the table, so the expected value does not depend
// on the code under test.
LUID shutdownPrivilegeLuid()
{
    LUID luid{};
    EXPECT_TRUE(LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &luid));
    return luid;
}

// The attributes of the shutdown privilege in this process's token, read afresh.
std::optional<DWORD> shutdownPrivilegeAttributes()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        ADD_FAILURE() << "OpenProcessToken failed: " << GetLastError();
        return std::nullopt;
    }
    DWORD size = 0;
    // With no buffer this call fails on purpose and only stores the needed size, which the second
    // call then uses.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    const bool read = GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size);
    CloseHandle(token);
    if (!read) {
        ADD_FAILURE() << "GetTokenInformation failed: " << GetLastError();
        return std::nullopt;
    }
    const LUID wanted = shutdownPrivilegeLuid();
    // The array is declared with a single element but continues through the buffer, so
    // PrivilegeCount is its real bound.
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
        // LUID has no comparison operator, so both halves are compared.
        if (entry.Luid.LowPart == wanted.LowPart && entry.Luid.HighPart == wanted.HighPart)
            return entry.Attributes;
    }
    // The privilege is absent from the token. This adds no test failure, unlike the two early
    // returns above, which are read errors.
    return std::nullopt;
}

// Tests one bit, since the attributes may carry others. An absent privilege gives false just like
// a disabled one; callers that must tell them apart use shutdownPrivilegeAttributes().
bool shutdownPrivilegeEnabled()
{
    const std::optional<DWORD> attributes = shutdownPrivilegeAttributes();
    return attributes && (*attributes & SE_PRIVILEGE_ENABLED) != 0;
}

// Starts every case from a token where the privilege is present but disabled, so
// that "enabled afterwards" is the sequence's doing whatever ran before.
void disableShutdownPrivilege()
{
    HANDLE token = nullptr;
    ASSERT_TRUE(
        OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES disabled{};
    disabled.PrivilegeCount = 1;
    disabled.Privileges[0].Luid = shutdownPrivilegeLuid();
    // Zero switches the privilege off but leaves it in the token, so the sequence can enable it
    // again.
    disabled.Privileges[0].Attributes = 0;
    const bool adjusted = AdjustTokenPrivileges(token, FALSE, &disabled, 0, nullptr, nullptr);
    // Read before CloseHandle, which could change it. The call's true result alone does not show
    // that the privilege was adjusted.
    const DWORD error = GetLastError();
    CloseHandle(token);
    ASSERT_TRUE(adjusted);
    ASSERT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS)) << "the token lacks SeShutdownPrivilege";
    // Checked first because the next line would also pass if the privilege were missing
    // altogether.
    ASSERT_TRUE(shutdownPrivilegeAttributes().has_value());
    ASSERT_FALSE(shutdownPrivilegeEnabled());
}

struct ActionCase {
    const char* name;
    int powerAction;
    std::uint32_t expectedFlags;
};

// GoogleTest finds this function by the argument's type and uses it to show the case in failure
// messages instead of its raw bytes.
void PrintTo(const ActionCase& actionCase, std::ostream* out)
{
    *out << actionCase.name << " (power action " << actionCase.powerAction << ")";
}

class Win32ShutdownRequest : public testing::TestWithParam<ActionCase> {};

TEST_P(Win32ShutdownRequest, EnablesThePrivilegeThenAsksForExitWithTheActionsFlags)
{
    // A fatal assertion only leaves the helper it stands in; this wrapper makes it end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(disableShutdownPrivilege());
    Recording rec;

    runShutdownSequence(recordingApi(rec), GetParam().powerAction);

    // The token is closed before the exit request, and each step happens exactly once.
    EXPECT_EQ(rec.calls,
              (std::vector<std::string>{"process", "open", "lookup", "adjust", "close", "exit"}));

    EXPECT_EQ(rec.openedProcess, rec.currentProcess);
    EXPECT_EQ(rec.openAccess, static_cast<std::uint32_t>(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY));
    // 0x20 to adjust privileges plus 0x08 to query gives 0x28.
    EXPECT_EQ(rec.openAccess, 0x28u);
    // Fatal because the checks below compare other handles with this one, and two nulls would
    // match.
    ASSERT_NE(rec.openedToken, nullptr) << "OpenProcessToken failed under the real system";

    EXPECT_EQ(rec.lookupSystemName, nullptr);
    EXPECT_EQ(rec.lookupName, "SeShutdownPrivilege");
    const LUID expectedLuid = shutdownPrivilegeLuid();
    EXPECT_EQ(rec.lookedUpLuid.lowPart, expectedLuid.LowPart);
    EXPECT_EQ(rec.lookedUpLuid.highPart, expectedLuid.HighPart);

    EXPECT_EQ(rec.adjustedToken, rec.openedToken);
    EXPECT_FALSE(rec.adjustDisableAll);
    EXPECT_EQ(rec.adjustState.privilegeCount, 1u);
    EXPECT_EQ(rec.adjustState.luid.lowPart, expectedLuid.LowPart);
    EXPECT_EQ(rec.adjustState.luid.highPart, expectedLuid.HighPart);
    EXPECT_EQ(rec.adjustState.attributes, static_cast<std::uint32_t>(SE_PRIVILEGE_ENABLED));
    EXPECT_EQ(rec.adjustLastError, static_cast<DWORD>(ERROR_SUCCESS));

    EXPECT_EQ(rec.closedHandle, rec.openedToken);
    DWORD handleFlags = 0;
    // The query fails on a closed handle, which shows that the real close took effect and not
    // merely that it was called.
    EXPECT_FALSE(GetHandleInformation(rec.openedToken, &handleFlags))
        << "the token handle is still open";

    ASSERT_EQ(rec.exitRequests.size(), 1u);
    EXPECT_EQ(rec.exitRequests[0].flags, GetParam().expectedFlags);
    EXPECT_EQ(rec.exitRequests[0].reason, 0u);

    // Read through a new token handle, independently of the recording: the enabled state belongs
    // to the process's token and outlives the handle that set it.
    EXPECT_TRUE(shutdownPrivilegeEnabled());
}

// 12 = EWX_POWEROFF | EWX_FORCE, 6 = EWX_REBOOT | EWX_FORCE; -1 is an empty selection.
INSTANTIATE_TEST_SUITE_P(PowerActions, Win32ShutdownRequest,
                         testing::Values(ActionCase{"SwitchOff", 0, 12},
                                         ActionCase{"Restart", 1, 6},
                                         ActionCase{"NoSelectionRestarts", -1, 6}),
                         [](const testing::TestParamInfo<ActionCase>& testCase) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters and digits.
                             return std::string(testCase.param.name);
                         });

// A failed open leaves no token to adjust or close, yet the lookup still runs and the exit request
// goes out with the same flags, 12 for action 0.
TEST(Win32ShutdownRequestWithoutToken, SkipsAdjustAndCloseButStillAsksForExit)
{
    Recording rec;
    ShutdownApi api = recordingApi(rec);
    // A null process handle makes the real OpenProcessToken fail.
    api.getCurrentProcess = [&rec] {
        rec.calls.emplace_back("process");
        return Handle{nullptr};
    };

    runShutdownSequence(api, 0);

    EXPECT_EQ(rec.calls, (std::vector<std::string>{"process", "open", "lookup", "exit"}));
    EXPECT_EQ(rec.openedToken, nullptr);
    ASSERT_EQ(rec.exitRequests.size(), 1u);
    EXPECT_EQ(rec.exitRequests[0].flags, 12u);
    EXPECT_EQ(rec.exitRequests[0].reason, 0u);
}

// --- The system's answer ------------------------------------------------------------

// Runs the thread's messages until answered, for up to 2 s; the answer never comes
// inside the call that asked.
std::optional<PowerAnswer> awaitAnswer(const std::function<void(PowerAnswered)>& ask)
{
    std::optional<PowerAnswer> answer;
    // Turns true only once ask has come back, so a callback run from inside it fails the
    // expectation.
    bool returned = false;
    ask([&](const PowerAnswer& given) {
        EXPECT_TRUE(returned) << "answered inside the call";
        EXPECT_FALSE(answer.has_value()) << "answered twice";
        answer = given;
    });
    returned = true;
    const ULONGLONG deadline = GetTickCount64() + 2000;
    MSG message{};
    // The inner loop empties the queue before the answer is looked at again, so a second answer
    // already waiting behind the first is caught too. The short sleep keeps the wait from
    // spinning.
    while (!answer && GetTickCount64() < deadline) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(5);
    }
    // Empty when the deadline passed without an answer; the callers assert on that.
    return answer;
}

TEST(Win32ShutdownAnswer, ARefusedExitRequestGivesTheSystemsWordsForItsError)
{
    Recording rec;
    ShutdownApi api = recordingApi(rec);
    // The error is set last, after push_back, so that nothing in the fake can overwrite it before
    // the caller reads it.
    api.exitWindowsEx = [&rec](std::uint32_t flags, std::uint32_t reason) {
        rec.exitRequests.push_back({flags, reason});
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    };

    const auto answer = awaitAnswer(
        [&](PowerAnswered answered) { requestShutdownWith(api, 0, std::move(answered)); });

    ASSERT_TRUE(answer.has_value()) << "no answer within 2 s";
    const std::string words = systemMessage(ERROR_ACCESS_DENIED);
    // Both sides use systemMessage(), so equality alone would also hold for its fallback text; the
    // checks that follow rule that out.
    EXPECT_EQ(*answer, PowerAnswer::refusedWith(words));
    EXPECT_FALSE(words.empty());
    EXPECT_NE(words.back(), '\n') << "the line end is the box's business";
    // rfind from position 0 is a prefix test: it gives 0 only if the text starts with the fallback
    // words.
    EXPECT_NE(words.rfind("codice di errore", 0), 0U) << "the system has words for it: " << words;
    EXPECT_EQ(rec.exitRequests.size(), 1U);
}

TEST(Win32ShutdownAnswer, AnAcceptedExitRequestIsAcceptedAndAnUnknownCodeIsNamed)
{
    Recording rec;
    const auto answer = awaitAnswer([&](PowerAnswered answered) {
        requestShutdownWith(recordingApi(rec), 1, std::move(answered));
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, PowerAnswer::accepted());
    // Code 0 gets the fallback text with the number in it.
    EXPECT_EQ(systemMessage(0), "codice di errore 0");
}

TEST(Win32ShutdownAnswer, StartsQuestionLooksForThePrivilegeInTheToken)
{
    ASSERT_NO_FATAL_FAILURE(disableShutdownPrivilege());
    // The privilege was just disabled, so a true here shows that being listed in the token is
    // enough.
    EXPECT_EQ(holdsShutdownPrivilege(win32ShutdownApi()), std::optional<bool>(true))
        << "held though not enabled";
    Recording rec;
    auto held = awaitAnswer([&](PowerAnswered answered) {
        checkShutdownWith(recordingApi(rec), 0, std::move(answered));
    });
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(*held, PowerAnswer::accepted());
    EXPECT_TRUE(rec.exitRequests.empty()) << "asking requests nothing";

    // A token without it: the account may not switch the computer off.
    ShutdownApi lacking = win32ShutdownApi();
    // The read succeeds but lists only another privilege, so the refusal comes from the missing
    // entry and not from a failed read.
    lacking.tokenPrivileges = [](Handle, std::vector<Luid>* privileges) {
        privileges->assign(1, Luid{.lowPart = 0x7FFF, .highPart = 0});
        return true;
    };
    const auto refused = awaitAnswer(
        [&](PowerAnswered answered) { checkShutdownWith(lacking, 0, std::move(answered)); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, PowerAnswer::refused(PowerRefusal::NoShutdownPrivilege));
}

} // namespace
} // namespace nocturo::power
