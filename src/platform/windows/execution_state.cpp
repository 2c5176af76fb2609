/*
 * Calls the system only when the wanted idle-sleep lock changes; the state set belongs to the
 * calling thread.
 */
#include "execution_state.h"

namespace nocturo::platform {

ExecutionStateHold::~ExecutionStateHold()
{
    hold({});
}

void ExecutionStateHold::hold(const SleepLocks& locks)
{
    if (locks.idleSleep == held_)
        return;
    held_ = locks.idleSleep;
    set_(held_ ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

} // namespace nocturo::platform
