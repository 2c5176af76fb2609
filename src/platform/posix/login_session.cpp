// The login session the program runs in, for the name that keeps one program per
// settings file in each session.

#include "instance_name.h"
#include "platform.h"

#include <cstdlib>

namespace nocturo::platform {

std::string loginSession()
{
    if (const char* id = std::getenv("XDG_SESSION_ID"); id != nullptr && *id != '\0')
        return id;
    // Read with the program's own file reading: a standard file stream would set up the
    // C++ locales first, a cost at every start for one small file.
    return loginSessionOfCgroups(fileSystem().read("/proc/self/cgroup").value_or(std::string()));
}

} // namespace nocturo::platform
