#pragma once
// Keeps an armed schedule's computer from sleeping for idleness on Windows:
// SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) while the lock is
// wanted, ES_CONTINUOUS alone to clear it. It never asks for the display
// (ES_DISPLAY_REQUIRED) and never stands in the way of a sleep the user asks for (lid,
// power button, Start menu). What is held is cleared when the holder goes.

#include "sleep_guard.h"

#include <windows.h>

namespace nocturo::platform {

class ExecutionStateHold {
public:
    // The system's call, or a test's stand-in.
    using SetExecutionState = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);

    explicit ExecutionStateHold(SetExecutionState set = &SetThreadExecutionState) : set_(set) {}
    ExecutionStateHold(const ExecutionStateHold&) = delete;
    ExecutionStateHold& operator=(const ExecutionStateHold&) = delete;
    ~ExecutionStateHold();

    // Windows has no delay lock: the system announces every sleep to the window.
    void hold(const SleepLocks& locks);

private:
    SetExecutionState set_;
    bool held_ = false;
};

} // namespace nocturo::platform
