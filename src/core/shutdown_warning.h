#pragma once
// The warning a minute before the firing: when it is shown, when it is withdrawn,
// and what it says. The firing forces every program closed; the warning gives the
// user a minute to save, bring the window back or end the program.
//
// Each target gets at most one warning, and only when the schedule knew it more than
// a minute in advance: a target set less than a minute ahead was set by a user who is
// at the machine. A countdown's target is its deadline on the elapsed clock, which
// nothing moves. A clock-mode target is the set time of day: the fields stay
// unlocked, so a change of them makes a new target (with its own warning, and the old
// one never shown), and a wall clock set back, or a set minute passed unseen, carries
// the firing more than a minute away again, which withdraws a warning already shown
// and lets the next approach have its own.
//
// The warning only ever adds a notice: it never moves, delays or skips the firing.

#include "clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nocturo {

// How far ahead of the firing the warning comes.
inline constexpr std::int32_t kWarningLeadSeconds = 60;

inline constexpr const char* kShutdownWarningTitle = "Nocturo";

// The text for the power action selected when the warning is shown: 0 switches off,
// every other value restarts (as the firing reads it).
std::string shutdownWarningText(int powerAction);

class ShutdownWarning {
public:
    // What a tick asks of the notification.
    struct Step {
        bool withdraw = false; // take back the warning that is out (done before show)
        bool show = false;     // show the warning now
    };

    // Start, in countdown mode: the deadline on the elapsed clock and the reading of
    // Start. A second Start of the same schedule (the auto-start after a manual one)
    // keeps the first one's arming time and a warning already shown.
    void armCountdown(std::int64_t deadlineMs, std::int64_t nowElapsedMs);
    // Start, in clock mode: the set time as seconds of day. Start shows nothing, but
    // may take back a warning that is out when it aims at another target.
    [[nodiscard]] Step armClock(std::int32_t setSecond, const ClockReading& now);

    // A countdown tick that did not fire.
    [[nodiscard]] Step countdownTick(std::int64_t nowElapsedMs);
    // A clock-mode tick that did not fire, with the set time the fields hold now.
    [[nodiscard]] Step clockTick(std::int32_t setSecond, const ClockReading& now);

    // The firing, or the end of the schedule: nothing more is shown.
    void disarm();

private:
    enum class Mode { None, Countdown, Clock };

    Mode mode_ = Mode::None;
    // Countdown: the deadline and the earliest Start that aimed at it.
    std::int64_t deadlineMs_ = 0;
    std::int64_t armedAtMs_ = 0;
    // Clock mode: the set time the last tick saw.
    std::int32_t setSecond_ = 0;
    // The current target was seen more than the lead away: it may be warned of.
    bool eligible_ = false;
    // The current target's warning is out.
    bool warned_ = false;
};

} // namespace nocturo
