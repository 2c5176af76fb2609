#include "platform.h"
#include "power_request.h"

namespace nocturo::win32 {

std::function<void(int powerAction)> powerRequest()
{
    return &platform::requestShutdown;
}

} // namespace nocturo::win32
