// The end-to-end tests' build: the privilege steps run for real, but the exit request
// appends "ExitWindowsEx <flags> <reason>" to nocturo-requests.txt beside the
// executable instead of reaching the system.
//
// What the system answers can be set in nocturo-answers.txt beside it, one line each:
//   ExitWindowsEx ERROR          the exit request is refused with that error code
//   SeShutdownPrivilege absent   the account as if it lacked the privilege: the token
//                                does not list it, enabling it leaves
//                                ERROR_NOT_ALL_ASSIGNED, the exit request is refused
//                                with ERROR_PRIVILEGE_NOT_HELD
// Without the file the system takes every request.

#include "power_request.h"
#include "text.h"
#include "windows/win32_shutdown.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace nocturo::win32 {

namespace {

struct Answers {
    DWORD exitError = 0; // 0: the exit request is taken
    bool privilegeAbsent = false;
};

Answers readAnswers()
{
    Answers answers;
    const std::wstring path = executableFolder() + L"nocturo-answers.txt";
    FILE* file = _wfopen(path.c_str(), L"r");
    if (file == nullptr)
        return answers;
    char line[128];
    unsigned long error = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::sscanf(line, "ExitWindowsEx %lu", &error) == 1)
            answers.exitError = static_cast<DWORD>(error);
        else if (std::string(line).starts_with("SeShutdownPrivilege absent"))
            answers.privilegeAbsent = true;
    }
    std::fclose(file);
    if (answers.privilegeAbsent && answers.exitError == 0)
        answers.exitError = ERROR_PRIVILEGE_NOT_HELD;
    return answers;
}

bool recordExitRequest(std::uint32_t flags, std::uint32_t reason)
{
    const std::wstring path = executableFolder() + L"nocturo-requests.txt";
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::string line =
        "ExitWindowsEx " + std::to_string(flags) + " " + std::to_string(reason) + "\r\n";
    DWORD written = 0;
    const bool ok =
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) != FALSE;
    CloseHandle(file);
    const DWORD refusal = readAnswers().exitError;
    if (ok && refusal != 0) {
        SetLastError(refusal);
        return false;
    }
    return ok;
}

// The real table, the exit request recorded, and the privilege as the answers say.
power::ShutdownApi recordingApi()
{
    power::ShutdownApi api = power::win32ShutdownApi();
    api.exitWindowsEx = &recordExitRequest;
    if (!readAnswers().privilegeAbsent)
        return api;
    const power::ShutdownApi real = api;
    api.adjustTokenPrivileges = [real](power::Handle token, bool disableAll,
                                       const power::OnePrivilege& newState) {
        const bool ok = real.adjustTokenPrivileges(token, disableAll, newState);
        SetLastError(ERROR_NOT_ALL_ASSIGNED);
        return ok;
    };
    api.tokenPrivileges = [real](power::Handle token, std::vector<power::Luid>* held) {
        power::Luid shutdown;
        if (!real.tokenPrivileges(token, held) ||
            !real.lookupPrivilegeValueA(nullptr, power::kShutdownPrivilegeName, &shutdown))
            return false;
        std::erase_if(*held, [&](const power::Luid& luid) {
            return luid.lowPart == shutdown.lowPart && luid.highPart == shutdown.highPart;
        });
        return true;
    };
    return api;
}

} // namespace

PowerCall powerRequest()
{
    return [](int powerAction, PowerAnswered answered) {
        power::requestShutdownWith(recordingApi(), powerAction, std::move(answered));
    };
}

PowerCall powerCheck()
{
    return [](int powerAction, PowerAnswered answered) {
        power::checkShutdownWith(recordingApi(), powerAction, std::move(answered));
    };
}

} // namespace nocturo::win32
