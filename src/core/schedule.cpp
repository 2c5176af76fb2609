#include "schedule.h"

#include <algorithm>
#include <limits>

namespace nocturo::schedule {

namespace {

// A forward move of the wall clock longer than this is taken for the clock going back.
constexpr std::int32_t kLongestForwardMove = kSecondsPerDay / 2;

std::int32_t modDay(std::int32_t seconds)
{
    const std::int32_t rest = seconds % kSecondsPerDay;
    return rest < 0 ? rest + kSecondsPerDay : rest;
}

// Whether the wall clock moved forward over the set second between the two readings:
// previous excluded, now included, midnight crossed like any other second.
bool wallClockPassed(std::int32_t setSecond, const ClockReading& now, const ClockReading& previous)
{
    const std::int64_t realGapMs = now.elapsedMs - previous.elapsedMs;
    if (realGapMs < 0 || realGapMs > kClockPassLimitMs)
        return false; // asleep or held up: a missed set second waits for the next day
    const std::int32_t previousSecond = secondsOfDay(previous.local);
    const std::int32_t forwardMove = modDay(secondsOfDay(now.local) - previousSecond);
    if (forwardMove > kLongestForwardMove)
        return false; // the wall clock went back
    const std::int32_t distanceToSet = modDay(setSecond - previousSecond);
    return distanceToSet > 0 && distanceToSet <= forwardMove;
}

} // namespace

std::int32_t secondsOfDay(TimeOfDay t)
{
    return durationSeconds(t.hour, t.minute, t.second);
}

std::int32_t secondsUntil(std::int32_t setSecond, TimeOfDay now)
{
    return modDay(setSecond - secondsOfDay(now));
}

std::int32_t durationSeconds(std::int32_t hours, std::int32_t minutes, std::int32_t seconds)
{
    return hours * 3600 + minutes * 60 + seconds;
}

Armed arm(TimeFields fields, const ClockReading& now)
{
    const std::int32_t duration = durationSeconds(fields.hours, fields.minutes, fields.seconds);
    return Armed{
        .targetSeconds = duration + secondsOfDay(now.local),
        .remainingSeconds = duration,
        .deadlineMs = now.elapsedMs + std::int64_t{duration} * 1000,
    };
}

CountdownStep countdownStep(std::int64_t deadlineMs, std::int64_t nowElapsedMs)
{
    const std::int64_t leftMs = deadlineMs - nowElapsedMs;
    // Whole seconds rounded up, so that the display reaches 0 only at the deadline.
    const std::int64_t leftSeconds = leftMs > 0 ? (leftMs + 999) / 1000 : leftMs / 1000;
    CountdownStep step;
    step.remainingSeconds = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(leftSeconds, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
    step.due = leftMs <= 0;
    if (!step.due) {
        step.hours = step.remainingSeconds / 3600;
        step.minutes = (step.remainingSeconds / 60) % 60;
        step.seconds = step.remainingSeconds % 60;
    }
    return step;
}

bool clockDue(TimeFields set, const ClockReading& now, const std::optional<ClockReading>& previous)
{
    const bool inSetMinuteAtOrAfterSecond = set.hours == now.local.hour &&
                                            set.minutes == now.local.minute &&
                                            set.seconds <= now.local.second;
    if (inSetMinuteAtOrAfterSecond)
        return true;
    const std::int32_t setSecond = durationSeconds(set.hours, set.minutes, set.seconds);
    return previous && wallClockPassed(setSecond, now, *previous);
}

} // namespace nocturo::schedule
