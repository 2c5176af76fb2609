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
        // GetTickCount64 goes on counting while the computer sleeps or hibernates, so a
        // sleep through a countdown's deadline fires at once on waking.
        return ClockReading{
            .local =
                TimeOfDay{.hour = local.wHour, .minute = local.wMinute, .second = local.wSecond},
            .elapsedMs = static_cast<std::int64_t>(GetTickCount64()),
        };
    }
};

} // namespace

std::unique_ptr<Clock> systemClock()
{
    return std::make_unique<WindowsClock>();
}

} // namespace nocturo::platform
