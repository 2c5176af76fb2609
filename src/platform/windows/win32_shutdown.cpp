/*
 * Puts the Win32 calls behind a table of plain functions, runs the shutdown sequence or the
 * privilege check through it and turns the outcome into one PowerAnswer. That work is done before
 * the request returns; only the answer waits, on a timer of the calling thread. The thread must
 * therefore go on dispatching messages for the callback to run.
 */
#include "win32_shutdown.h"

#include "platform.h"
#include "utf16.h"

#include <windows.h>

#include <map>
#include <utility>
#include <vector>

namespace nocturo::power {

namespace {

// Runs `later` from the message loop, once: a timer without a window.
void runLater(std::function<void()> later)
{
    // Static, so that the timer procedure, a plain function pointer that can capture nothing,
    // reaches it. It has no lock: calls belong on one thread.
    static std::map<UINT_PTR, std::function<void()>> pending;
    // Without a window the system picks a new id and ignores the 0. The procedure runs only when
    // this thread dispatches messages, so storing the entry after this call is early enough.
    const UINT_PTR id =
        SetTimer(nullptr, 0, USER_TIMER_MINIMUM, [](HWND, UINT, UINT_PTR timer, DWORD) {
            // A timer repeats until it is killed.
            KillTimer(nullptr, timer);
            const auto found = pending.find(timer);
            if (found == pending.end())
                return;
            // Taken out of the map before it runs, so the function may call runLater again, even
            // if the system hands out the same id.
            const std::function<void()> run = std::move(found->second);
            pending.erase(found);
            run();
        });
    if (id != 0)
        pending[id] = std::move(later);
}

} // namespace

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
                // Success here does not prove that the privilege was enabled: for one the token
                // lacks the call still succeeds, and only getLastError tells, with
                // ERROR_NOT_ALL_ASSIGNED. It must be read before another call changes it.
                return AdjustTokenPrivileges(token, disableAll ? TRUE : FALSE, &privileges, 0,
                                             nullptr, nullptr) != FALSE;
            },
        .closeHandle = [](Handle handle) { return CloseHandle(handle) != FALSE; },
        .exitWindowsEx = [](std::uint32_t flags,
                            std::uint32_t reason) { return ExitWindowsEx(flags, reason) != FALSE; },
        .getLastError = [] { return static_cast<std::uint32_t>(GetLastError()); },
        .tokenPrivileges =
            [](Handle token, std::vector<Luid>* held) {
                DWORD size = 0;
                // Expected to fail: it only reports the size. Two privileges take 4 + 2 * 12 = 28
                // bytes, so the buffer gets 28 / 4 + 1 = 8 DWORDs.
                GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
                // DWORD-aligned, as TOKEN_PRIVILEGES wants.
                std::vector<DWORD> buffer(size / sizeof(DWORD) + 1);
                if (!GetTokenInformation(token, TokenPrivileges, buffer.data(),
                                         static_cast<DWORD>(buffer.size() * sizeof(DWORD)), &size))
                    return false;
                const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
                // Reached only after a successful query; on failure the caller's list stays as it
                // was.
                held->clear();
                for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
                    const LUID& luid = privileges->Privileges[i].Luid;
                    held->push_back({.lowPart = luid.LowPart, .highPart = luid.HighPart});
                }
                return true;
            },
    };
}

std::string systemMessage(std::uint32_t error)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own buffer in the pointer, hence
    // the cast; LocalFree gives it back.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // An unknown code leaves a null buffer and length 0, which becomes empty text and then the
    // numbered fallback below.
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    // Code 0 has a system text too, one that reports success, so a refusal without a code shows
    // the number instead.
    if (error == 0 || text.empty())
        return "codice di errore " + std::to_string(error);
    return platform::narrow(text);
}

void requestShutdownWith(const ShutdownApi& api, int powerAction, PowerAnswered answered)
{
    const SequenceResult result = runShutdownSequence(api, powerAction);
    const PowerAnswer answer = result.accepted
                                   ? PowerAnswer::accepted()
                                   : PowerAnswer::refusedWith(systemMessage(result.error));
    // Both are captured by value, since this function has returned when the timer fires.
    runLater([answered = std::move(answered), answer] { answered(answer); });
}

// The action is not needed: Windows asks the same privilege for switching off and restarting.
void checkShutdownWith(const ShutdownApi& api, int /*powerAction*/, PowerAnswered answered)
{
    // Only a token known to lack the privilege foretells a refusal.
    const PowerAnswer answer = holdsShutdownPrivilege(api) == false
                                   ? PowerAnswer::refused(PowerRefusal::NoShutdownPrivilege)
                                   : PowerAnswer::accepted();
    runLater([answered = std::move(answered), answer] { answered(answer); });
}

} // namespace nocturo::power

namespace nocturo::platform {

void requestShutdown(int powerAction, PowerAnswered answered)
{
    power::requestShutdownWith(power::win32ShutdownApi(), powerAction, std::move(answered));
}

void checkShutdown(int powerAction, PowerAnswered answered)
{
    power::checkShutdownWith(power::win32ShutdownApi(), powerAction, std::move(answered));
}

} // namespace nocturo::platform
