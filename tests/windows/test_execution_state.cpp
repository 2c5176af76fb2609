// The execution state that keeps an armed schedule's computer awake: set while the lock
// against idle sleep is wanted, cleared when it no longer is and when its holder goes;
// never the display. A stand-in records the calls; the last test makes the real one.

#include "windows/execution_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nocturo::SleepLocks;
using nocturo::platform::ExecutionStateHold;

std::vector<EXECUTION_STATE> calls;

EXECUTION_STATE WINAPI recordCall(EXECUTION_STATE state)
{
    calls.push_back(state);
    return ES_CONTINUOUS;
}

const SleepLocks kArmed{.idleSleep = true, .delaySleep = true, .reason = "Spegnimento programmato"};
const SleepLocks kAsleep{
    .idleSleep = true, .delaySleep = false, .reason = "Spegnimento programmato"};

TEST(ExecutionState, SetWhileArmedClearedAfterwardsNeverTheDisplay)
{
    calls.clear();
    {
        ExecutionStateHold hold(&recordCall);
        hold.hold({});
        EXPECT_TRUE(calls.empty()) << "nothing held before Start";
        hold.hold(kArmed);
        hold.hold(kAsleep); // the delay lock means nothing here
        EXPECT_EQ(calls, (std::vector<EXECUTION_STATE>{ES_CONTINUOUS | ES_SYSTEM_REQUIRED}));
        hold.hold({});     // the firing
        hold.hold(kArmed); // a second Start's schedule
    }
    EXPECT_EQ(calls,
              (std::vector<EXECUTION_STATE>{ES_CONTINUOUS | ES_SYSTEM_REQUIRED, ES_CONTINUOUS,
                                            ES_CONTINUOUS | ES_SYSTEM_REQUIRED, ES_CONTINUOUS}))
        << "the program's end clears what is held";
}

TEST(ExecutionState, TheSystemTakesTheCalls)
{
    {
        ExecutionStateHold hold;
        hold.hold(kArmed);
        // The previous state comes back: the call was taken.
        EXPECT_NE(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), 0u);
    }
    EXPECT_NE(SetThreadExecutionState(ES_CONTINUOUS), 0u);
}

} // namespace
