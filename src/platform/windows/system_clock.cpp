#include "platform.h"

#include <windows.h>

namespace nocturo::platform {

namespace {

class WindowsClock final : public Clock {
public:
    [[nodiscard]] ClockReading now() const override
    {
        SYSTEMTIME local{};
        GetLocalTime(&local);
        const auto elapsedMs = static_cast<std::int64_t>(GetTickCount64());
        // The unbiased interrupt time stops while the computer sleeps; the tick count
        // (the interrupt time) does not: their gap grows by each sleep.
        ULONGLONG unbiased = 0;
        QueryUnbiasedInterruptTime(&unbiased);
        const auto awakeMs = static_cast<std::int64_t>(unbiased / 10'000);
        // GetTickCount64 goes on counting while the computer sleeps or hibernates.
        return ClockReading{
            .local =
                TimeOfDay{.hour = local.wHour, .minute = local.wMinute, .second = local.wSecond},
            .elapsedMs = elapsedMs,
            .asleepMs = elapsedMs > awakeMs ? elapsedMs - awakeMs : 0,
        };
    }
};

} // namespace

std::unique_ptr<Clock> systemClock()
{
    return std::make_unique<WindowsClock>();
}

} // namespace nocturo::platform
