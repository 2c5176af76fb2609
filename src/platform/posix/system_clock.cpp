#include "platform.h"

#include <algorithm>
#include <ctime>

namespace nocturo::platform {

namespace {

std::int64_t milliseconds(const timespec& ts)
{
    return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

// The countdown clock goes on counting while the computer sleeps: CLOCK_BOOTTIME does;
// where it does not exist, CLOCK_MONOTONIC is the nearest steady clock. CLOCK_MONOTONIC
// stops in sleep, so the gap between the two grows by each sleep.
void readElapsed(ClockReading& reading)
{
    timespec monotonic{};
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    reading.elapsedMs = milliseconds(monotonic);
#ifdef CLOCK_BOOTTIME
    timespec boot{};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) == 0) {
        reading.elapsedMs = milliseconds(boot);
        reading.asleepMs = std::max<std::int64_t>(0, reading.elapsedMs - milliseconds(monotonic));
    }
#endif
}

TimeOfDay localTimeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return TimeOfDay{.hour = local.tm_hour, .minute = local.tm_min, .second = local.tm_sec};
}

class PosixClock final : public Clock {
public:
    [[nodiscard]] ClockReading now() const override
    {
        ClockReading reading{.local = localTimeOfDay()};
        readElapsed(reading);
        return reading;
    }
};

} // namespace

std::unique_ptr<Clock> systemClock()
{
    return std::make_unique<PosixClock>();
}

} // namespace nocturo::platform
