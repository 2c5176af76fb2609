#include "platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

using nocturo::ClockReading;
using nocturo::TimeOfDay;

TimeOfDay localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now); // only this thread reads it
    return TimeOfDay{.hour = local->tm_hour, .minute = local->tm_min, .second = local->tm_sec};
}

bool operator==(const TimeOfDay& a, const TimeOfDay& b)
{
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

TEST(SystemClock, ElapsedTimeNeverGoesBackAndAdvancesAcrossASleep)
{
    const auto clock = nocturo::platform::systemClock();
    const ClockReading first = clock->now();
    std::int64_t last = first.elapsedMs;
    for (int i = 0; i < 10000; ++i) {
        const std::int64_t elapsed = clock->now().elapsedMs;
        ASSERT_GE(elapsed, last);
        last = elapsed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // In milliseconds, not seconds or microseconds; Windows' tick count moves in steps of
    // up to 16 ms, so a little less than the sleep may show.
    const std::int64_t advancedMs = clock->now().elapsedMs - first.elapsedMs;
    EXPECT_GE(advancedMs, 80);
    EXPECT_LT(advancedMs, 60'000);
}

TEST(SystemClock, LocalTimeOfDayIsTheLocalWallClock)
{
    const auto clock = nocturo::platform::systemClock();
    // A second may turn between the readings: the clock's must match one side of it.
    const TimeOfDay before = localTimeNow();
    const TimeOfDay reading = clock->now().local;
    const TimeOfDay after = localTimeNow();

    EXPECT_GE(reading.hour, 0);
    EXPECT_LE(reading.hour, 23);
    EXPECT_GE(reading.minute, 0);
    EXPECT_LE(reading.minute, 59);
    EXPECT_GE(reading.second, 0);
    EXPECT_LE(reading.second, 59);
    EXPECT_TRUE(reading == before || reading == after)
        << "clock " << reading.hour << ":" << reading.minute << ":" << reading.second
        << ", localtime " << before.hour << ":" << before.minute << ":" << before.second;
}

} // namespace
