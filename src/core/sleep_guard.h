#pragma once
// What an armed schedule does about the computer's sleep. While armed, the program
// holds the system's locks against sleep for idleness (never against a sleep the user
// asks for, never the display), and lets them go before the firing's request.
//
// From a sleep's announcement until its end is known, ticks neither fire nor warn. The
// end is known from the system's announcement of the wake, or from the sleep showing in
// the clocks (the elapsed clock ran on while a steady one stood still), whichever comes
// first; an announced sleep that shows neither within a minute of steady time is taken
// as over then, so that nothing holds the firing for ever. A sleep nobody announced is
// known from the clocks alone, at the first tick after it.
//
// The first tick after the end weighs the firing: when it fell due while held, or falls
// due within a minute, the one-minute warning shows at once and the firing comes a
// minute after the end, not before; otherwise nothing changes. Falling due is the mode's
// own: a countdown's deadline lies on the elapsed clock, which counts the sleep, so a
// deadline passed in the sleep fires a minute after the wake. In clock mode the set time
// is due only within its minute: a wake after the set minute, after a short sleep as
// after a long one, finds it a day away, and the firing waits for that time the next day.
//
// An announcement that no sleep follows (the sleep cancelled) moves a firing all the
// same: one that fell due while held, or falls due within a minute of the end, comes a
// minute after the end. Without any announcement or sleep the guard never moves one.

#include "clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nocturo {

// How long after the wake a firing held by a sleep comes: the warning's minute.
inline constexpr std::int64_t kWakeFiringDelayMs = 60'000;
// A growth of the time asleep beyond this between two readings is a sleep.
inline constexpr std::int64_t kSleepSeenMs = 2'000;
// An announced sleep that has shown neither a wake nor itself within this much steady
// time did not happen.
inline constexpr std::int64_t kAnnouncedSleepLimitMs = 60'000;

// The locks against sleep that the program wants held.
struct SleepLocks {
    // Against sleep for idleness, from Start to the firing.
    bool idleSleep = false;
    // A short delay of every sleep, so that its announcement is seen before it.
    bool delaySleep = false;
    // Why, as the system shows it to the user.
    std::string reason;

    bool operator==(const SleepLocks&) const = default;
};

// "Spegnimento programmato" for power action 0, "Riavvio programmato" for any other.
std::string sleepLockReason(int powerAction);

class SleepGuard {
public:
    // Start (again): the locks are wanted from now on.
    void arm(int powerAction, const ClockReading& now);
    // The firing or the end of the schedule: nothing is held any more.
    void disarm();

    // The system announced a sleep, or its end.
    void sleepAnnounced(const ClockReading& now);
    void wakeAnnounced(const ClockReading& now);

    // What a tick of the armed schedule does about the firing.
    struct Step {
        bool hold = false;           // no firing at this tick, nor the usual warning
        bool warn = false;           // show the warning now (a wake came before a firing)
        bool fire = false;           // the firing held by a sleep is due now
        std::int64_t firingAtMs = 0; // the held firing, on the elapsed clock (0: none)
    };
    // msUntilDue: how long until the schedule fires as it stands, 0 or less when due now.
    [[nodiscard]] Step tick(const ClockReading& now, std::int64_t msUntilDue);

    [[nodiscard]] const SleepLocks& locks() const { return locks_; }

private:
    void sleepShown(const ClockReading& now);
    void woke(const ClockReading& now);
    void updateLocks();

    bool armed_ = false;
    SleepLocks locks_;
    std::string reason_;
    // Announced, and neither woken from nor given up yet: the steady reading then.
    std::optional<std::int64_t> sleepingSinceSteadyMs_;
    // Woken, and no sleep since: a later announcement of the same wake changes nothing.
    bool awake_ = false;
    // A tick held by an announced sleep found the schedule due.
    bool dueWhileHeld_ = false;
    // A wake that the next tick weighs against the firing: its elapsed reading.
    std::optional<std::int64_t> wokeAtMs_;
    // The firing held by a sleep, on the elapsed clock.
    std::optional<std::int64_t> firingAtMs_;
    // The last time asleep seen, to spot a sleep nobody announced.
    std::optional<std::int64_t> lastAsleepMs_;
};

} // namespace nocturo
