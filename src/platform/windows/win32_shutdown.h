#pragma once
// The shutdown sequence's table filled with the real Win32 functions. Tests copy the
// table and replace exitWindowsEx, so that the privilege steps run for real and the
// exit request never leaves the test.

#include "power_answer.h"
#include "shutdown_sequence.h"

#include <cstdint>
#include <string>

namespace nocturo::power {

ShutdownApi win32ShutdownApi();

// The request and Start's question over a table of functions: the system's answer comes
// later, by a timer of this thread's message loop, as every answer does.
void requestShutdownWith(const ShutdownApi& api, int powerAction, PowerAnswered answered);
void checkShutdownWith(const ShutdownApi& api, int powerAction, PowerAnswered answered);

// The system's words for an error code, in its language, without the line end.
std::string systemMessage(std::uint32_t error);

} // namespace nocturo::power
