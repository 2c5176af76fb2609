#pragma once
// One running program per settings file on Windows. The first start creates a small
// shared memory object in the session's namespace, named after the settings file's
// path, and writes its application window's handle into it; a later start with the
// same file finds the object, lets that program take the foreground, asks its window
// to show itself as "&Apri" does, and ends. The object goes with the last program that
// holds it, also one that crashed; a program that does not answer within 2 s is taken
// as gone, and the later start runs on its own (and answers the starts after it).

#include <windows.h>

#include <string>

namespace nocturo::win32 {

// The message a later start sends to the running program's application window, and
// the answer that tells it the window was shown.
UINT showYourselfMessage();
inline constexpr LRESULT kShownAnswer = 0x4E4F43;

class RunningInstance {
public:
    // Asks the program that runs with the same settings file to show its window;
    // waits at most kAnswerMs for it.
    explicit RunningInstance(const std::wstring& settingsPath);
    RunningInstance(const RunningInstance&) = delete;
    RunningInstance& operator=(const RunningInstance&) = delete;
    ~RunningInstance();

    // The running program showed its window: this start is to end.
    [[nodiscard]] bool handedOver() const { return handedOver_; }

    // Later starts with the same settings file ask this window.
    void announce(HWND applicationWindow);

    static constexpr DWORD kAnswerMs = 2000;

private:
    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
    bool handedOver_ = false;
};

} // namespace nocturo::win32
