#include "sleep_guard.h"

namespace nocturo {

namespace {

// The steady clock: elapsed time less the time asleep.
std::int64_t steadyMs(const ClockReading& now)
{
    return now.elapsedMs - now.asleepMs;
}

} // namespace

std::string sleepLockReason(int powerAction)
{
    return powerAction == 0 ? "Spegnimento programmato" : "Riavvio programmato";
}

void SleepGuard::arm(int powerAction, const ClockReading& now)
{
    if (!armed_) {
        // A second Start of the same schedule keeps what the first one saw.
        armed_ = true;
        reason_ = sleepLockReason(powerAction);
        lastAsleepMs_ = now.asleepMs;
    }
    updateLocks();
}

void SleepGuard::disarm()
{
    *this = SleepGuard{};
}

void SleepGuard::sleepAnnounced(const ClockReading& now)
{
    if (!armed_)
        return;
    sleepingSinceSteadyMs_ = steadyMs(now);
    awake_ = false;
    // A wake not yet weighed is weighed again at the end of this sleep.
    wokeAtMs_.reset();
    lastAsleepMs_ = now.asleepMs;
    updateLocks();
}

void SleepGuard::wakeAnnounced(const ClockReading& now)
{
    // The clocks may have shown this wake first.
    if (armed_ && !awake_)
        woke(now);
}

void SleepGuard::woke(const ClockReading& now)
{
    sleepingSinceSteadyMs_.reset();
    awake_ = true;
    wokeAtMs_ = now.elapsedMs;
    lastAsleepMs_ = now.asleepMs;
    updateLocks();
}

SleepGuard::Step SleepGuard::tick(const ClockReading& now, std::int64_t msUntilDue)
{
    if (!armed_)
        return {};
    if (lastAsleepMs_ && now.asleepMs - *lastAsleepMs_ > kSleepSeenMs)
        woke(now); // a sleep the system did not announce, or whose end is still to come
    lastAsleepMs_ = now.asleepMs;
    if (sleepingSinceSteadyMs_) {
        if (steadyMs(now) - *sleepingSinceSteadyMs_ <= kAnnouncedSleepLimitMs) {
            // Thawed before the wake is announced, or about to sleep.
            dueWhileHeld_ = dueWhileHeld_ || msUntilDue <= 0;
            return Step{.hold = true};
        }
        woke(now);
    }
    if (wokeAtMs_) {
        const std::int64_t leftAtWakeMs =
            dueWhileHeld_ ? 0 : msUntilDue + (now.elapsedMs - *wokeAtMs_);
        const std::int64_t wokeAtMs = *wokeAtMs_;
        wokeAtMs_.reset();
        dueWhileHeld_ = false;
        if (leftAtWakeMs <= kWakeFiringDelayMs || firingAtMs_) {
            firingAtMs_ = wokeAtMs + kWakeFiringDelayMs;
            return Step{.hold = true, .warn = true, .firingAtMs = *firingAtMs_};
        }
    }
    if (firingAtMs_) {
        if (now.elapsedMs >= *firingAtMs_)
            return Step{.fire = true, .firingAtMs = *firingAtMs_};
        return Step{.hold = true, .firingAtMs = *firingAtMs_};
    }
    return {};
}

void SleepGuard::updateLocks()
{
    locks_ = SleepLocks{
        .idleSleep = armed_,
        .delaySleep = armed_ && !sleepingSinceSteadyMs_,
        .reason = armed_ ? reason_ : std::string(),
    };
}

} // namespace nocturo
