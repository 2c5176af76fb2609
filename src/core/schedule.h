#pragma once
// The schedule's arithmetic, free of any toolkit: arming, the clock-mode check and
// the countdown step as plain functions of the time fields and clock readings.
//
// A countdown runs on the elapsed-time clock, never on the time of day, so a clock
// set back (end of daylight-saving time, an NTP step) cannot make it fire early.
// Clock mode compares the time of day, and also fires when the wall clock passed
// over the set second between two ticks only a few seconds apart in real time
// (a late tick, the jump at the start of daylight-saving time).

#include "clock.h"

#include <cstdint>
#include <optional>

namespace nocturo::schedule {

inline constexpr std::int32_t kSecondsPerDay = 86400;

// A tick whose wall clock moved over the set second is still on time if no more
// than this much real time went by since the previous one.
inline constexpr std::int64_t kClockPassLimitMs = 5000;

std::int32_t secondsOfDay(TimeOfDay t);

// Seconds from now until the wall clock next shows the set second: 1 to 86399, or 0 in
// that very second.
std::int32_t secondsUntil(std::int32_t setSecond, TimeOfDay now);

// hours * 3600 + minutes * 60 + seconds of the three time fields.
std::int32_t durationSeconds(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

struct TimeFields {
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
};

// What Start records. targetSeconds is the set duration plus the seconds of day at
// Start (86400 or more when the countdown will cross midnight); remainingSeconds the
// set duration; deadlineMs the elapsed-clock reading at which a countdown is due.
struct Armed {
    std::int32_t targetSeconds = 0;
    std::int32_t remainingSeconds = 0;
    std::int64_t deadlineMs = 0;
};

Armed arm(TimeFields fields, const ClockReading& now);

// One countdown tick: due once the elapsed clock reached the deadline; otherwise the
// whole seconds left (rounded up) and their split into hours, minutes, seconds.
struct CountdownStep {
    bool due = false;
    std::int32_t remainingSeconds = 0; // 0 or less when due
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
};

CountdownStep countdownStep(std::int64_t deadlineMs, std::int64_t nowElapsedMs);

// One clock-mode tick. previous is the reading of the previous tick (or of Start).
bool clockDue(TimeFields set, const ClockReading& now, const std::optional<ClockReading>& previous);

} // namespace nocturo::schedule
