#include "platform.h"

#include <ctime>

namespace nocturo::platform {

namespace {

// The countdown clock must go on counting while the computer sleeps, so that a sleep
// through the deadline fires at once on waking. CLOCK_BOOTTIME does; where it does not
// exist, CLOCK_MONOTONIC is the nearest steady clock.
std::int64_t elapsedMilliseconds()
{
    timespec ts{};
#ifdef CLOCK_BOOTTIME
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
#else
    clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
    return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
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
        return ClockReading{.local = localTimeOfDay(), .elapsedMs = elapsedMilliseconds()};
    }
};

} // namespace

std::unique_ptr<Clock> systemClock()
{
    return std::make_unique<PosixClock>();
}

} // namespace nocturo::platform
