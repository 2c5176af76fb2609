#pragma once
// The one place the schedule learns the time. A handler reads the clock once and
// uses that reading for all its steps.

#include <cstdint>

namespace nocturo {

struct TimeOfDay {
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59, milliseconds dropped
};

struct ClockReading {
    TimeOfDay local;            // local wall-clock time, daylight-saving time included
    std::int64_t elapsedMs = 0; // real elapsed time that also counts while the computer sleeps
    // How long the computer has slept since it started: the elapsed clock less a steady
    // clock that stops in sleep. It grows only across a sleep, announced or not.
    std::int64_t asleepMs = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual ClockReading now() const = 0;
};

} // namespace nocturo
