#pragma once
// The power request the program makes when a schedule fires: the real one in
// nocturo.exe, a recorded one in nocturo-recording.exe (the end-to-end tests' build).

#include <functional>

namespace nocturo::win32 {

std::function<void(int powerAction)> powerRequest();

} // namespace nocturo::win32
