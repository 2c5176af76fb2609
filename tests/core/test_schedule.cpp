/*
 * Pins down two ways a timer comes due: a countdown measured in elapsed milliseconds, and a set
 * time of day compared with the wall clock. For a countdown, arm turns the set duration and the
 * Start reading into a deadline, and countdownStep compares that deadline with the elapsed time of
 * a later tick. Clock mode arms nothing: clockDue decides from the set time, the current reading
 * and, when there is one, the reading before it. The cases are tables of named rows run through
 * parameterized tests.
 */
#include "schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace nocturo;
using namespace nocturo::schedule;

// Elapsed readings and deadlines are in milliseconds, durations and targets in seconds;
// multiplying by this 64-bit constant converts between them without a 32-bit overflow.
constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kHour = 3600 * kSecond;
// An arbitrary boot-clock reading at Start: the schedule must not care where it starts.
constexpr std::int64_t kStartMs = 7'654'321;

// The time of day and the elapsed milliseconds are given separately so that a row can move one
// without the other, as a clock change does.
ClockReading at(int hour, int minute, int second, std::int64_t elapsedMs)
{
    return ClockReading{.local = TimeOfDay{hour, minute, second}, .elapsedMs = elapsedMs};
}

// ----- Arming ---------------------------------------------------------------------------

struct ArmCase {
    // Becomes the suffix of the generated test name, so it must be unique within its table and
    // hold only ASCII letters, digits and underscores.
    std::string name;
    TimeFields fields;
    TimeOfDay startTime;
    // Counted from midnight of the starting day and not wrapped at 86400, so a target on the next
    // day is larger than any time of day.
    std::int32_t targetSeconds;
    std::int32_t remainingSeconds;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// type; without it a failure would show the parameter as raw bytes.
void PrintTo(const ArmCase& c, std::ostream* os)
{
    *os << c.name;
}

class Arming : public testing::TestWithParam<ArmCase> {};

TEST_P(Arming, RecordsTargetRemainingAndElapsedDeadline)
{
    const ArmCase& c = GetParam();
    const Armed armed = arm(c.fields, ClockReading{.local = c.startTime, .elapsedMs = kStartMs});
    EXPECT_EQ(armed.targetSeconds, c.targetSeconds);
    EXPECT_EQ(armed.remainingSeconds, c.remainingSeconds);
    EXPECT_EQ(armed.deadlineMs, kStartMs + std::int64_t{c.remainingSeconds} * kSecond);
}

// The target is the start in seconds plus the duration: 23:59:50 is 86390, and 30 more gives
// 86420, written here as 86400 + 20. The last row has both at their largest, 86399 + 86399 =
// 172798.
INSTANTIATE_TEST_SUITE_P(
    Schedule, Arming,
    testing::Values(
        ArmCase{"half_an_hour_at_noon", {0, 30, 0}, {12, 0, 0}, 43200 + 1800, 1800},
        ArmCase{"across_midnight", {0, 0, 30}, {23, 59, 50}, 86400 + 20, 30},
        ArmCase{"nothing_set", {0, 0, 0}, {10, 0, 0}, 36000, 0},
        ArmCase{"longest_just_after_midnight", {23, 59, 59}, {0, 0, 1}, 86400, 86399},
        ArmCase{"longest_at_the_last_second", {23, 59, 59}, {23, 59, 59}, 2 * 86400 - 2, 86399}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// ----- One countdown step ---------------------------------------------------------------

struct StepCase {
    std::string name;
    std::int64_t leftMs; // deadline minus now
    bool due;
    std::int32_t remainingSeconds;
    std::int32_t hours, minutes, seconds; // the display, when not due
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class CountdownStepping : public testing::TestWithParam<StepCase> {};

TEST_P(CountdownStepping, RoundsTheTimeLeftUpAndSplitsIt)
{
    const StepCase& c = GetParam();
    // The current reading stays at kStartMs and the deadline moves around it, which leaves exactly
    // leftMs between them.
    const CountdownStep step = countdownStep(kStartMs + c.leftMs, kStartMs);
    EXPECT_EQ(step.due, c.due);
    EXPECT_EQ(step.remainingSeconds, c.remainingSeconds);
    // The display fields of a due step are left unchecked, so the zeros in the due rows are never
    // compared.
    if (!c.due) {
        EXPECT_EQ(step.hours, c.hours);
        EXPECT_EQ(step.minutes, c.minutes);
        EXPECT_EQ(step.seconds, c.seconds);
    }
}

// Rounding up keeps the display from reaching zero before the deadline: 1001 ms gives 2 s and 1 ms
// still gives 1 s. Being 400 ms late also rounds up to 0, yet the step is due; after five hours
// the remaining seconds are negative, -18000, rather than held at zero.
INSTANTIATE_TEST_SUITE_P(
    Schedule, CountdownStepping,
    testing::Values(StepCase{"a_millisecond_left_shows_one_second", 1, false, 1, 0, 0, 1},
                    StepCase{"one_second_left", 1000, false, 1, 0, 0, 1},
                    StepCase{"just_over_one_second_shows_two", 1001, false, 2, 0, 0, 2},
                    StepCase{"one_of_each", 3661 * kSecond, false, 3661, 1, 1, 1},
                    StepCase{"longest_duration", 86399 * kSecond, false, 86399, 23, 59, 59},
                    StepCase{"at_the_deadline", 0, true, 0, 0, 0, 0},
                    StepCase{"late_tick", -400, true, 0, 0, 0, 0},
                    StepCase{"woke_hours_after_the_deadline", -5 * kHour, true, -5 * 3600, 0, 0,
                             0}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// ----- A whole countdown, tick by tick --------------------------------------------------

// The index of the first tick that fires, or nothing when none does.
std::optional<std::size_t> firstFiringTick(TimeFields fields, const ClockReading& start,
                                           const std::vector<ClockReading>& ticks)
{
    // Arming happens once, from the Start reading; after that only the elapsed time of a tick is
    // passed on. The ticks' times of day just record what the wall clock showed.
    const Armed armed = arm(fields, start);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (countdownStep(armed.deadlineMs, ticks[i].elapsedMs).due)
            return i;
    }
    // An empty result keeps "never fired" apart from index 0, which means that the first tick
    // fired.
    return std::nullopt;
}

struct CountdownCase {
    std::string name;
    TimeFields fields;
    ClockReading start;
    std::vector<ClockReading> ticks;
    std::optional<std::size_t> firingTick;
};

void PrintTo(const CountdownCase& c, std::ostream* os)
{
    *os << c.name;
}

class Countdown : public testing::TestWithParam<CountdownCase> {};

TEST_P(Countdown, FiresOnlyOnceTheDurationHasReallyElapsed)
{
    const CountdownCase& c = GetParam();
    EXPECT_EQ(firstFiringTick(c.fields, c.start, c.ticks), c.firingTick);
}

// In the daylight-saving row, three hours from 01:30 are 10800 s of elapsed time. The clock falls
// back after 5400 s, so the duration ends at a displayed 03:30, the tick at index 4, and the tick
// one second earlier must not fire. In the sleep row the elapsed time includes the night: 7 h and
// 30 ms have gone by against a duration of 1 h, so the tick on waking is due.
INSTANTIATE_TEST_SUITE_P(
    Schedule, Countdown,
    testing::Values(
        CountdownCase{"nothing_set_fires_at_the_first_tick",
                      {0, 0, 0},
                      at(10, 0, 0, kStartMs),
                      {at(10, 0, 1, kStartMs + 1000)},
                      0},
        CountdownCase{"one_second_waits_for_a_tick_a_second_later",
                      {0, 0, 1},
                      at(10, 0, 0, kStartMs),
                      {at(10, 0, 0, kStartMs + 999), at(10, 0, 1, kStartMs + 1000)},
                      1},
        // The time of day wraps to 00:00:00 on the way; the firing comes 30 s after Start.
        CountdownCase{"across_midnight",
                      {0, 0, 30},
                      at(23, 59, 50, kStartMs),
                      {at(23, 59, 59, kStartMs + 9 * kSecond), at(0, 0, 0, kStartMs + 10 * kSecond),
                       at(0, 0, 19, kStartMs + 29 * kSecond),
                       at(0, 0, 20, kStartMs + 30 * kSecond)},
                      3},
        // End of daylight-saving time: at 03:00 summer time the wall clock shows 02:00.
        CountdownCase{
            "clock_back_an_hour_does_not_fire_early",
            {3, 0, 0},
            at(1, 30, 0, kStartMs),
            {at(2, 59, 59, kStartMs + 5399 * kSecond), at(2, 0, 0, kStartMs + 5400 * kSecond),
             at(2, 0, 1, kStartMs + 5401 * kSecond), at(3, 29, 59, kStartMs + 3 * kHour - kSecond),
             at(3, 30, 0, kStartMs + 3 * kHour)},
            4},
        CountdownCase{"ntp_step_back_of_two_seconds_does_not_fire",
                      {0, 10, 0},
                      at(10, 0, 0, kStartMs),
                      {at(10, 0, 5, kStartMs + 5 * kSecond), at(10, 0, 4, kStartMs + 6 * kSecond),
                       at(10, 0, 5, kStartMs + 7 * kSecond)},
                      std::nullopt},
        CountdownCase{"clock_set_forward_past_the_target_does_not_fire_early",
                      {0, 10, 0},
                      at(10, 0, 0, kStartMs),
                      {at(10, 0, 1, kStartMs + kSecond), at(11, 0, 0, kStartMs + 2 * kSecond)},
                      std::nullopt},
        CountdownCase{"asleep_through_the_target_and_midnight_fires_on_waking",
                      {1, 0, 0},
                      at(23, 30, 0, kStartMs),
                      {at(23, 30, 1, kStartMs + kSecond), at(7, 0, 0, kStartMs + 7 * kHour + 30)},
                      1},
        CountdownCase{
            "longest_duration_fires_a_day_less_a_second_later",
            {23, 59, 59},
            at(0, 0, 1, kStartMs),
            {at(23, 59, 59, kStartMs + 86398 * kSecond), at(0, 0, 0, kStartMs + 86399 * kSecond)},
            1}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// ----- Clock mode -----------------------------------------------------------------------

struct ClockCase {
    std::string name;
    TimeFields set;
    // Empty when there is nothing to compare with, which leaves only the rule of the set minute.
    std::optional<ClockReading> previous; // the previous tick, or Start
    ClockReading now;
    bool due;
};

void PrintTo(const ClockCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClockCheck : public testing::TestWithParam<ClockCase> {};

// Either rule is enough. The comparison with the previous reading catches a set second that was
// stepped over when the current reading is already outside the set minute.
TEST_P(ClockCheck, FiresInTheSetMinuteOrWhenTheSetSecondWasPassed)
{
    const ClockCase& c = GetParam();
    EXPECT_EQ(clockDue(c.set, c.now, c.previous), c.due);
}

// Ticks more than 1000 ms apart now and then step over a whole wall-clock second, such as from 58
// straight to 00.
constexpr std::int64_t kTick = 1015; // a Windows 1000 ms timer running late

// A passed set second must lie after the previous reading, with no more than kClockPassLimitMs of
// real time between the two readings. Moves wrap at midnight: 23:59:58 to 00:00:00 is 2 s forward,
// and 23:59:59 lies 1 s along. A move of 43200 s still counts as forward, one of 43201 s as going
// back. The previous reading's own second is excluded, because that tick could already fire on it
// and counting it again would fire twice.
INSTANTIATE_TEST_SUITE_P(
    Schedule, ClockCheck,
    testing::Values(
        // The rule of the set minute, with no earlier reading to compare.
        ClockCase{
            "after_the_set_second_in_the_set_minute", {10, 30, 20}, {}, at(10, 30, 40, 0), true},
        ClockCase{"at_the_set_second", {10, 30, 20}, {}, at(10, 30, 20, 0), true},
        ClockCase{"before_the_set_second", {10, 30, 20}, {}, at(10, 30, 19, 0), false},
        ClockCase{"past_the_set_minute", {10, 30, 20}, {}, at(10, 31, 0, 0), false},
        ClockCase{"seconds_zero_fires_at_the_first_tick_of_the_minute",
                  {10, 30, 0},
                  {},
                  at(10, 30, 0, 0),
                  true},
        ClockCase{"other_hour_same_minute", {11, 30, 20}, {}, at(10, 30, 40, 0), false},
        // The wall clock moved over the set second between two ticks close in real time.
        ClockCase{"late_tick_skips_second_59",
                  {10, 30, 59},
                  at(10, 30, 58, 0),
                  at(10, 31, 0, kTick),
                  true},
        ClockCase{"daylight_saving_jump_over_the_set_time",
                  {2, 30, 0},
                  at(1, 59, 59, 0),
                  at(3, 0, 0, kTick),
                  true},
        ClockCase{"skipped_last_second_of_the_day",
                  {23, 59, 59},
                  at(23, 59, 58, 0),
                  at(0, 0, 0, kTick),
                  true},
        ClockCase{"set_second_at_the_previous_tick_is_not_passed_again",
                  {23, 59, 59},
                  at(23, 59, 59, 0),
                  at(0, 0, 0, kTick),
                  false},
        ClockCase{"passed_within_the_real_time_limit",
                  {10, 30, 59},
                  at(10, 30, 58, 0),
                  at(10, 31, 3, kClockPassLimitMs),
                  true},
        ClockCase{"passed_over_a_longer_real_gap",
                  {10, 30, 59},
                  at(10, 30, 58, 0),
                  at(10, 31, 3, kClockPassLimitMs + 1),
                  false},
        ClockCase{"asleep_through_the_set_minute_waits_a_day",
                  {10, 30, 20},
                  at(10, 29, 0, 0),
                  at(10, 35, 0, 6 * 60 * kSecond),
                  false},
        ClockCase{"wall_clock_going_back_passes_nothing",
                  {10, 29, 59},
                  at(10, 30, 1, 0),
                  at(10, 29, 58, kTick),
                  false},
        ClockCase{"wall_clock_back_an_hour_passes_nothing",
                  {2, 30, 0},
                  at(3, 0, 0, 0),
                  at(2, 0, 0, kTick),
                  false},
        ClockCase{"forward_move_of_twelve_hours_passes",
                  {6, 0, 0},
                  at(0, 0, 0, 0),
                  at(12, 0, 0, kTick),
                  true},
        ClockCase{"forward_move_of_more_than_twelve_hours_counts_as_going_back",
                  {6, 0, 0},
                  at(0, 0, 0, 0),
                  at(12, 0, 1, kTick),
                  false},
        ClockCase{"set_second_not_yet_reached",
                  {10, 31, 5},
                  at(10, 30, 58, 0),
                  at(10, 31, 0, kTick),
                  false}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

} // namespace
