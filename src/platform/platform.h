#pragma once
// What the program needs of the operating system, one small interface per need;
// each system has its own file below this folder.

#include "clock.h"
#include "file_system.h"
#include "power_answer.h"
#include "settings_path.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace nocturo::platform {

// Local wall-clock time of day and the elapsed-time clock that counts sleep
// (CLOCK_BOOTTIME on Linux, GetTickCount64 on Windows).
std::unique_ptr<Clock> systemClock();

// Asks the system to switch the computer off (power action 0) or restart it (any
// other value), forcing applications closed, never asking for a password. Returns at
// once; `answered` runs later on this thread with what the system said (no answer
// after 25 s on Linux).
void requestShutdown(int powerAction, PowerAnswered answered);

// Asks, without waiting and without asking anyone, whether the system would take that
// request now; `answered` runs later on this thread (no answer after 5 s on Linux).
void checkShutdown(int powerAction, PowerAnswered answered);

// The settings file's operations on this system's files, one for the whole process.
FileSystem& fileSystem();

#ifndef _WIN32
// The settings file of the program at executablePath: the file beside it when there
// is one, else the one in the user's configuration folder (settings_path.h). It only
// looks: nothing is created.
std::string settingsPath(std::string_view executablePath);

// The file read at start (the one above, or an administrator's defaults in
// $XDG_CONFIG_DIRS when it does not exist) and the file Save writes (the one above).
SettingsFiles settingsFiles(std::string_view executablePath);

// The login session this process runs in: XDG_SESSION_ID as the session's login set it
// (desktops hand it on to what they start, through their service manager too), else the
// session logind put the process in (its control groups); empty when neither tells. Reads
// two small things and asks no bus.
std::string loginSession();
#endif

} // namespace nocturo::platform
