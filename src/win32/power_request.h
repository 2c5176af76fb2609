#pragma once
// The power request the program makes when a schedule fires, and Start's question
// whether the system would take it: the real ones in nocturo.exe, recorded ones in
// nocturo-recording.exe (the end-to-end tests' build).

#include "power_answer.h"

#include <functional>

namespace nocturo::win32 {

using PowerCall = std::function<void(int powerAction, PowerAnswered answered)>;

PowerCall powerRequest();
PowerCall powerCheck();

} // namespace nocturo::win32
