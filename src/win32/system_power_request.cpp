/*
 * Binds both power calls directly to the platform's functions, without a wrapper.
 */
#include "platform.h"
#include "power_request.h"

namespace nocturo::win32 {

PowerCall powerRequest()
{
    return &platform::requestShutdown;
}

PowerCall powerCheck()
{
    return &platform::checkShutdown;
}

} // namespace nocturo::win32
