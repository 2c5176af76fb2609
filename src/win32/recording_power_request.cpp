// The end-to-end tests' build: the privilege steps run for real, but the exit request
// appends "ExitWindowsEx <flags> <reason>" to nocturo-requests.txt beside the
// executable instead of reaching the system.

#include "power_request.h"
#include "text.h"
#include "windows/win32_shutdown.h"

#include <windows.h>

#include <string>

namespace nocturo::win32 {

namespace {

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
    return ok;
}

} // namespace

std::function<void(int powerAction)> powerRequest()
{
    return [](int powerAction) {
        power::ShutdownApi api = power::win32ShutdownApi();
        api.exitWindowsEx = &recordExitRequest;
        power::runShutdownSequence(api, powerAction);
    };
}

} // namespace nocturo::win32
