// What a C run-time's exclusive create of a new file reported, in the save's terms:
// the same errno values mean the same on POSIX and in Windows' C run-time.
#pragma once

#include "file_system.h"

#include <cerrno>

namespace nocturo::platform {

inline OpenResult createdFile(int fd, int error)
{
    if (fd >= 0)
        return {fd};
    switch (error) {
    case EEXIST:
        return {-1, OpenError::Exists};
    case EACCES:
    case EPERM:
    case EROFS:
        return {-1, OpenError::FolderRefuses};
    default:
        return {-1, OpenError::Other};
    }
}

} // namespace nocturo::platform
