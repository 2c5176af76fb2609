#pragma once
// The shutdown sequence's table filled with the real Win32 functions. Tests copy the
// table and replace exitWindowsEx, so that the privilege steps run for real and the
// exit request never leaves the test.

#include "shutdown_sequence.h"

namespace nocturo::power {

ShutdownApi win32ShutdownApi();

} // namespace nocturo::power
