#pragma once
// The main window's behaviour, once for every front end: the settings load and save,
// the schedule (Start, the three timers, the auto-start and its cancel), the wrap rule
// of the time fields, and the way back from the notification area. Each front end
// composes the controls, implements FormView and turns its events into these handlers.

#include "clock.h"
#include "errors.h"
#include "file_path.h"
#include "file_system.h"
#include "form_view.h"
#include "power_answer.h"
#include "schedule.h"
#include "shutdown_warning.h"
#include "sleep_guard.h"
#include "way_back.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The schedule's state that no control holds, one of each per process: the
// countdown's target in seconds from the midnight before Start, and the seconds left.
extern std::int32_t TargetSeconds;
extern std::int32_t RemainingSeconds;

namespace nocturo {

// What the behaviour takes from the system, so that tests can put fakes in its place.
struct FormServices {
    const Clock* clock = nullptr;
    // Switches the computer off (power action 0) or restarts it (any other value): the
    // request leaves at once; the system's answer comes later through `answered`.
    std::function<void(int powerAction, PowerAnswered answered)> requestShutdown;
    // Asks, without waiting, whether the system would take that request now; none: the
    // question is not asked.
    std::function<void(int powerAction, PowerAnswered answered)> checkShutdown;
    // The file Save writes, and the load reads unless settingsLoadPath names another
    // (an administrator's defaults, never written).
    FilePath settingsPath;
    FilePath settingsLoadPath;
    // The settings file's operations (the system's own, but for tests).
    FileSystem* files = nullptr;
    // Takes and lets go of the system's locks against sleep, as wanted from now on.
    std::function<void(const SleepLocks&)> holdSleepLocks;
};

class FormHandlers {
public:
    FormHandlers(FormView& view, FormServices services);
    // The system's answers find these handlers where they were made.
    FormHandlers(const FormHandlers&) = delete;
    FormHandlers& operator=(const FormHandlers&) = delete;

    // Settings: loaded once at creation, saved by the Save button.
    void FormCreate();
    void SpeedButton1Click();

    // Schedule.
    void BitBtn1Click();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void CheckBox1Click();

    // The system announced a sleep, or the end of one.
    void SleepAnnounced();
    void WakeAnnounced();

    // Wrap rule of the three time fields.
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();

    // Notification area: the icon's double click and "&Apri" run Restore, "&Chiudi"
    // closes; the user's minimise command runs Minimize. Where the desktop has no
    // notification area but a window list, Start and Minimize minimise instead of hiding;
    // with neither, the window stays on the screen.
    void Restore();
    void Minimize();
    // The user brought the minimised window back through the window manager (its window
    // list, taskbar or Alt+Tab), which showed it itself.
    void WindowListRestore();
    void TrayIcon1Restore();
    void Esci1Click();
    void Esci2Click();

    // The desktop changed what brings a window back (a notification area appeared or
    // went away for good, a window manager came or left). A window hidden to an icon
    // that is gone returns: minimised into the window list, or shown when there is none.
    void DesktopChanged(const DesktopReport& desktop);
    [[nodiscard]] WayBack wayBack() const { return wayBack_; }

private:
    // Arms the schedule, by a click or by the auto-start.
    void start();
    // Start's last step: the window leaves the screen the way the desktop allows.
    void leaveScreen();
    void applyWrapRule(TimeField field);
    [[nodiscard]] schedule::TimeFields readTimeFields() const;
    void runShutdownRequest();
    void carryOut(ShutdownWarning::Step step);
    void setCaptionToTime(const TimeOfDay& time);
    // The system's answers: at Start, whether it would take the request; at the firing,
    // what became of it. Only refusals reach the user.
    void checkAtStart();
    void startChecked(int check, int powerAction, const PowerAnswer& answer);
    void shutdownAnswered(int powerAction, const PowerAnswer& answer);
    void showWarningOnWaking();
    void applySleepLocks();

    FormView& view_;
    FormServices services_;
    // The countdown runs on the elapsed clock: due at this reading.
    std::int64_t countdownDeadlineMs_ = 0;
    // Clock mode also fires when the wall clock jumped over the set second.
    std::optional<ClockReading> previousClockReading_;
    ShutdownWarning warning_;
    SleepGuard sleepGuard_;
    // The locks last handed to the system.
    SleepLocks heldSleepLocks_;
    // Until a front end reports otherwise, the notification area is there (Windows).
    WayBack wayBack_ = WayBack::NotificationArea;
    // Hidden by the program, with only the icon to bring it back.
    bool hiddenToIcon_ = false;
    // Answers may come after these handlers are gone: they hold it only weakly.
    std::shared_ptr<FormHandlers*> answerTarget_ = std::make_shared<FormHandlers*>(this);
    // Only the last Start's question counts, and only until the firing answers for itself.
    int lastCheck_ = 0;
    bool firedSinceCheck_ = false;
    // The warning shown for the current Start, the click's and the auto-start's together.
    std::string startWarningShown_;
};

// Runs one handler inside the error trap: an Exception ends it and is shown in the
// error box; what it did before stays done and the program goes on.
template <class Handler> void runTrapped(FormView& view, Handler&& handler)
{
    try {
        handler();
    } catch (const Exception& error) {
        view.showError(errorDisplayText(error.what()));
    }
}

} // namespace nocturo
