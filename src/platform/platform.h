#pragma once
// What the program needs of the operating system, one small interface per need;
// each system has its own file below this folder.

#include "clock.h"
#include "file_system.h"

#include <functional>
#include <memory>

namespace nocturo::platform {

// Local wall-clock time of day and the elapsed-time clock that counts sleep
// (CLOCK_BOOTTIME on Linux, GetTickCount64 on Windows).
std::unique_ptr<Clock> systemClock();

// Asks the system to switch the computer off (power action 0) or restart it (any
// other value), forcing applications closed. Returns at once and reports nothing.
void requestShutdown(int powerAction);

// The settings file's operations on this system's files, one for the whole process.
FileSystem& fileSystem();

} // namespace nocturo::platform
