#include "shutdown_warning.h"

#include "schedule.h"

namespace nocturo {

namespace {

constexpr std::int64_t kWarningLeadMs = std::int64_t{kWarningLeadSeconds} * 1000;

} // namespace

std::string shutdownWarningText(int powerAction)
{
    return powerAction == 0 ? "Il PC verrà spento tra un minuto."
                            : "Il PC verrà riavviato tra un minuto.";
}

void ShutdownWarning::armCountdown(std::int64_t deadlineMs, std::int64_t nowElapsedMs)
{
    const bool sameSchedule = mode_ == Mode::Countdown;
    mode_ = Mode::Countdown;
    deadlineMs_ = deadlineMs;
    if (!sameSchedule) {
        armedAtMs_ = nowElapsedMs;
        warned_ = false;
    }
    eligible_ = deadlineMs_ - armedAtMs_ > kWarningLeadMs;
}

ShutdownWarning::Step ShutdownWarning::armClock(std::int32_t setSecond, const ClockReading& now)
{
    if (mode_ != Mode::Clock) {
        mode_ = Mode::Clock;
        setSecond_ = setSecond;
        eligible_ = false;
        warned_ = false;
    }
    // Like a tick, except that a warning due now is left to the next tick.
    Step step = clockTick(setSecond, now);
    if (step.show) {
        step.show = false;
        warned_ = false;
    }
    return step;
}

ShutdownWarning::Step ShutdownWarning::countdownTick(std::int64_t nowElapsedMs)
{
    Step step;
    if (mode_ != Mode::Countdown)
        return step;
    const std::int64_t leftMs = deadlineMs_ - nowElapsedMs;
    if (eligible_ && !warned_ && leftMs > 0 && leftMs <= kWarningLeadMs) {
        warned_ = true;
        step.show = true;
    }
    return step;
}

ShutdownWarning::Step ShutdownWarning::clockTick(std::int32_t setSecond, const ClockReading& now)
{
    Step step;
    if (mode_ != Mode::Clock)
        return step;
    if (setSecond != setSecond_) {
        // A new target: the old one's warning is taken back or never comes.
        setSecond_ = setSecond;
        step.withdraw = warned_;
        warned_ = false;
        eligible_ = false;
    }
    const std::int32_t left = schedule::secondsUntil(setSecond_, now.local);
    if (left > kWarningLeadSeconds) {
        // Far off again (or still): a warning that is out no longer holds.
        step.withdraw = step.withdraw || warned_;
        warned_ = false;
        eligible_ = true;
    } else if (left > 0 && eligible_ && !warned_) {
        warned_ = true;
        step.show = true;
    }
    return step;
}

void ShutdownWarning::disarm()
{
    *this = ShutdownWarning{};
}

} // namespace nocturo
