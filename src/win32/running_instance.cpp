#include "running_instance.h"

#include "instance_name.h"
#include "text.h"

#include <cstdint>
#include <vector>

namespace nocturo::win32 {

namespace {

// The full path, long names for short ones, in one case: Windows' file names ignore
// case, so "C:\Tools\nocturo.INI" and "c:\TOOLS\NOCTUR~1.INI" are one file.
std::wstring resolvedPath(const std::wstring& path)
{
    std::wstring resolved = path;
    std::vector<wchar_t> buffer(32768);
    const auto size = static_cast<DWORD>(buffer.size());
    DWORD length = GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
    if (length > 0 && length < size)
        resolved.assign(buffer.data(), length);
    length = GetLongPathNameW(resolved.c_str(), buffer.data(), size);
    if (length > 0 && length < size)
        resolved.assign(buffer.data(), length);
    if (!resolved.empty())
        CharUpperBuffW(resolved.data(), static_cast<DWORD>(resolved.size()));
    return resolved;
}

auto* handleSlot(void* view)
{
    return static_cast<LONG64 volatile*>(view);
}

} // namespace

UINT showYourselfMessage()
{
    static const UINT message = RegisterWindowMessageW(L"org.nocturo.nocturo.ShowYourself");
    return message;
}

RunningInstance::RunningInstance(const std::wstring& settingsPath)
{
    const std::wstring name = widen(instanceObjectNameFor(narrow(resolvedPath(settingsPath))));
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG64),
                                  name.c_str());
    if (mapping_ == nullptr)
        return; // every start runs on its own
    const bool running = GetLastError() == ERROR_ALREADY_EXISTS;
    view_ = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG64));
    if (view_ == nullptr || !running)
        return;

    // The running program may still be making its window: it is given the same 2 s.
    const ULONGLONG deadline = GetTickCount64() + kAnswerMs;
    HWND window = nullptr;
    while (true) {
        window = reinterpret_cast<HWND>(
            static_cast<std::intptr_t>(InterlockedCompareExchange64(handleSlot(view_), 0, 0)));
        if (window != nullptr && IsWindow(window))
            break;
        if (GetTickCount64() >= deadline)
            return;
        Sleep(20);
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Windows lets a program take the foreground only when the foreground one allows it.
    AllowSetForegroundWindow(process);
    const ULONGLONG now = GetTickCount64();
    const auto left = static_cast<UINT>(deadline > now ? deadline - now : 1);
    DWORD_PTR answer = 0;
    handedOver_ = SendMessageTimeoutW(window, showYourselfMessage(), 0, 0,
                                      SMTO_BLOCK | SMTO_ABORTIFHUNG, left, &answer) != 0 &&
                  static_cast<LRESULT>(answer) == kShownAnswer;
}

RunningInstance::~RunningInstance()
{
    if (view_ != nullptr)
        UnmapViewOfFile(view_);
    if (mapping_ != nullptr)
        CloseHandle(mapping_);
}

void RunningInstance::announce(HWND applicationWindow)
{
    if (view_ != nullptr)
        InterlockedExchange64(
            handleSlot(view_),
            static_cast<LONG64>(reinterpret_cast<std::intptr_t>(applicationWindow)));
}

} // namespace nocturo::win32
