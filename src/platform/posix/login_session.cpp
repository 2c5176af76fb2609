// The login session the program runs in, for the name that keeps one program per
// settings file in each session.

#include "instance_name.h"
#include "platform.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace nocturo::platform {

std::string loginSession()
{
    if (const char* id = std::getenv("XDG_SESSION_ID"); id != nullptr && *id != '\0')
        return id;
    std::ifstream cgroups("/proc/self/cgroup");
    const std::string text((std::istreambuf_iterator<char>(cgroups)),
                           std::istreambuf_iterator<char>());
    return loginSessionOfCgroups(text);
}

} // namespace nocturo::platform
