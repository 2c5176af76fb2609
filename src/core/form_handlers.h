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
#include "schedule.h"
#include "shutdown_warning.h"
#include "way_back.h"

#include <cstdint>
#include <functional>
#include <optional>

// The schedule's state that no control holds, one of each per process: the
// countdown's target in seconds from the midnight before Start, and the seconds left.
extern std::int32_t TargetSeconds;
extern std::int32_t RemainingSeconds;

namespace nocturo {

// What the behaviour takes from the system, so that tests can put fakes in its place.
struct FormServices {
    const Clock* clock = nullptr;
    // Switches the computer off (power action 0) or restarts it (any other value).
    std::function<void(int powerAction)> requestShutdown;
    // The file Save writes, and the load reads unless settingsLoadPath names another
    // (an administrator's defaults, never written).
    FilePath settingsPath;
    FilePath settingsLoadPath;
    // The settings file's operations (the system's own, but for tests).
    FileSystem* files = nullptr;
};

class FormHandlers {
public:
    FormHandlers(FormView& view, FormServices services);

    // Settings: loaded once at creation, saved by the Save button.
    void FormCreate();
    void SpeedButton1Click();

    // Schedule.
    void BitBtn1Click();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void CheckBox1Click();

    // Wrap rule of the three time fields.
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();

    // Notification area: the icon's double click and "&Apri" run Restore, "&Chiudi"
    // closes; the user's minimise command runs Minimize. Where the desktop has no
    // notification area but a window list, Start and Minimize minimise instead of hiding.
    void Restore();
    void Minimize();
    void TrayIcon1Restore();
    void Esci1Click();
    void Esci2Click();

    // The desktop changed what brings a window back (a notification area appeared or
    // went away for good, a window manager came or left). A window hidden to an icon
    // that is gone returns: minimised into the window list, or shown when there is none.
    void DesktopChanged(const DesktopReport& desktop);
    [[nodiscard]] WayBack wayBack() const { return wayBack_; }

private:
    // Start's last step: the window leaves the screen the way the desktop allows.
    void leaveScreen();
    void applyWrapRule(TimeField field);
    [[nodiscard]] schedule::TimeFields readTimeFields() const;
    void runShutdownRequest();
    void carryOut(ShutdownWarning::Step step);
    void setCaptionToTime(const TimeOfDay& time);

    FormView& view_;
    FormServices services_;
    // The countdown runs on the elapsed clock: due at this reading.
    std::int64_t countdownDeadlineMs_ = 0;
    // Clock mode also fires when the wall clock jumped over the set second.
    std::optional<ClockReading> previousClockReading_;
    ShutdownWarning warning_;
    // Until a front end reports otherwise, the notification area is there (Windows).
    WayBack wayBack_ = WayBack::NotificationArea;
    // Hidden by the program, with only the icon to bring it back.
    bool hiddenToIcon_ = false;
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
