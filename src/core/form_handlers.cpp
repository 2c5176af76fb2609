#include "form_handlers.h"

#include "ini_file.h"
#include "schedule.h"
#include "whole_number.h"

#include <algorithm>
#include <utility>

std::int32_t TargetSeconds = 0;
std::int32_t RemainingSeconds = 0;

namespace nocturo {

namespace {

constexpr auto kSection = "Settings";
// "Spegni il PC" (0) and "Riavvia il PC" (1).
constexpr int kPowerActionCount = 2;

std::int32_t setSecondOf(const schedule::TimeFields& fields)
{
    return schedule::durationSeconds(fields.hours, fields.minutes, fields.seconds);
}

} // namespace

std::int16_t spinPositionFor(int value, SpinRange range)
{
    const auto narrowed = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
    return static_cast<std::int16_t>(std::clamp<int>(narrowed, range.min, range.max));
}

FormHandlers::FormHandlers(FormView& view, FormServices services)
    : view_(view), services_(std::move(services))
{
}

// --- Settings ---------------------------------------------------------------

void FormHandlers::FormCreate()
{
    // A bad time value ends the load where it stands: later keys keep the form's
    // values and the auto-start is not armed.
    const IniFile ini(services_.settingsLoadPath.empty() ? services_.settingsPath
                                                         : services_.settingsLoadPath,
                      *services_.files);
    view_.setSpinPosition(TimeField::Hours, strToInt(ini.readString(kSection, "HH", "0")));
    view_.setSpinPosition(TimeField::Minutes, strToInt(ini.readString(kSection, "mm", "0")));
    view_.setSpinPosition(TimeField::Seconds, strToInt(ini.readString(kSection, "ss", "0")));
    view_.setChecked(FormControl::RadioButton2, ini.readBool(kSection, "Countdown", false));
    // Runs CheckBox1Click when it ticks the box; the auto-start is armed only after it.
    view_.setChecked(FormControl::CheckBox1, ini.readBool(kSection, "AutoCountdown", false));
    const std::int32_t mode = ini.readInteger(kSection, "mode", 0);
    if (mode != view_.comboIndex())
        view_.setComboIndex(mode >= 0 && mode < kPowerActionCount ? mode : -1);
    if (view_.isChecked(FormControl::CheckBox1))
        view_.enableTimer(FormTimer::Timer3, true);
}

void FormHandlers::SpeedButton1Click()
{
    // One key at a time; the first failed write ends the save.
    IniFile ini(services_.settingsPath, *services_.files);
    ini.writeBool(kSection, "Countdown", view_.isChecked(FormControl::RadioButton2));
    ini.writeBool(kSection, "AutoCountdown", view_.isChecked(FormControl::CheckBox1));
    ini.writeString(kSection, "HH", view_.fieldText(TimeField::Hours));
    ini.writeString(kSection, "mm", view_.fieldText(TimeField::Minutes));
    ini.writeString(kSection, "ss", view_.fieldText(TimeField::Seconds));
    ini.writeInteger(kSection, "mode", view_.comboIndex());
}

// --- Schedule ---------------------------------------------------------------

void FormHandlers::BitBtn1Click()
{
    // A Start of the user's own: what it may be told at Start is new again.
    startWarningShown_.clear();
    start();
}

void FormHandlers::start()
{
    // The clock is read before the timers start, so that no tick can come before
    // the reading it is measured from.
    const ClockReading now = services_.clock->now();
    view_.enableTimer(FormTimer::Timer1, view_.isChecked(FormControl::RadioButton1));
    view_.enableTimer(FormTimer::Timer2, view_.isChecked(FormControl::RadioButton2));
    const schedule::TimeFields fields = readTimeFields();
    const schedule::Armed armed = schedule::arm(fields, now);
    TargetSeconds = armed.targetSeconds;
    view_.enableControl(FormControl::BitBtn1, false);
    view_.enableControl(FormControl::RadioButton1, false);
    view_.enableControl(FormControl::RadioButton2, false);
    if (view_.isChecked(FormControl::RadioButton2)) {
        for (auto upDown : {FormControl::UpDown1, FormControl::UpDown2, FormControl::UpDown3})
            view_.enableControl(upDown, false);
    }
    RemainingSeconds = armed.remainingSeconds;
    countdownDeadlineMs_ = armed.deadlineMs;
    previousClockReading_ = now;
    if (view_.isChecked(FormControl::RadioButton2))
        warning_.armCountdown(armed.deadlineMs, now.elapsedMs);
    else
        carryOut(warning_.armClock(setSecondOf(fields), now));
    sleepGuard_.arm(view_.comboIndex(), now);
    applySleepLocks();
    leaveScreen();
    checkAtStart();
}

void FormHandlers::Timer1Timer()
{
    const ClockReading now = services_.clock->now();
    // The fields are read afresh at every tick: in clock mode they stay unlocked.
    const schedule::TimeFields set = readTimeFields();
    const bool due = schedule::clockDue(set, now, previousClockReading_);
    previousClockReading_ = now;
    const std::int64_t msUntilDue =
        due ? 0 : std::int64_t{schedule::secondsUntil(setSecondOf(set), now.local)} * 1000;
    const SleepGuard::Step sleep = sleepGuard_.tick(now, msUntilDue);
    applySleepLocks();
    if (sleep.warn)
        showWarningOnWaking();
    if (sleep.fire || (due && !sleep.hold)) {
        view_.setCaption("Shutdown");
        runShutdownRequest();
        view_.enableTimer(FormTimer::Timer1, false);
    } else {
        setCaptionToTime(now.local);
        if (!sleep.hold)
            carryOut(warning_.clockTick(setSecondOf(set), now));
    }
}

void FormHandlers::Timer2Timer()
{
    const ClockReading now = services_.clock->now();
    const SleepGuard::Step sleep = sleepGuard_.tick(now, countdownDeadlineMs_ - now.elapsedMs);
    applySleepLocks();
    if (sleep.warn)
        showWarningOnWaking();
    // Held by a sleep, the fields count down to the held firing (due when it fires).
    const std::int64_t deadlineMs = sleep.firingAtMs != 0 ? sleep.firingAtMs : countdownDeadlineMs_;
    const schedule::CountdownStep step = schedule::countdownStep(deadlineMs, now.elapsedMs);
    RemainingSeconds = step.remainingSeconds;
    if (!step.due) {
        view_.setSpinPosition(TimeField::Hours, step.hours);
        view_.setSpinPosition(TimeField::Minutes, step.minutes);
        view_.setSpinPosition(TimeField::Seconds, step.seconds);
        setCaptionToTime(now.local);
        if (!sleep.hold)
            carryOut(warning_.countdownTick(now.elapsedMs));
    } else if (sleep.hold) {
        setCaptionToTime(now.local);
    } else {
        // Hours and minutes keep what the last display showed.
        view_.setSpinPosition(TimeField::Seconds, 0);
        view_.enableTimer(FormTimer::Timer2, false);
        view_.setCaption("Shutdown");
        runShutdownRequest();
    }
}

void FormHandlers::Timer3Timer()
{
    // Should Start fail, the auto-start stays armed and tries again an interval later.
    // Pending since the window opened, it is the same Start as a click in those seconds.
    start();
    view_.enableTimer(FormTimer::Timer3, false);
}

void FormHandlers::CheckBox1Click()
{
    // Any change of the box while the auto-start is pending cancels it.
    view_.enableTimer(FormTimer::Timer3, false);
}

// --- Sleep ------------------------------------------------------------------

void FormHandlers::SleepAnnounced()
{
    sleepGuard_.sleepAnnounced(services_.clock->now());
    applySleepLocks();
}

void FormHandlers::WakeAnnounced()
{
    sleepGuard_.wakeAnnounced(services_.clock->now());
    applySleepLocks();
}

void FormHandlers::showWarningOnWaking()
{
    // The same warning as a minute before the firing; one still out is replaced.
    view_.showShutdownWarning(kShutdownWarningTitle, shutdownWarningText(view_.comboIndex()));
}

void FormHandlers::applySleepLocks()
{
    if (sleepGuard_.locks() == heldSleepLocks_)
        return;
    heldSleepLocks_ = sleepGuard_.locks();
    if (services_.holdSleepLocks)
        services_.holdSleepLocks(heldSleepLocks_);
}

// Hours, minutes and seconds, in this order, by the whole-number syntax.
schedule::TimeFields FormHandlers::readTimeFields() const
{
    schedule::TimeFields fields;
    fields.hours = strToInt(view_.fieldText(TimeField::Hours));
    fields.minutes = strToInt(view_.fieldText(TimeField::Minutes));
    fields.seconds = strToInt(view_.fieldText(TimeField::Seconds));
    return fields;
}

void FormHandlers::runShutdownRequest()
{
    // No lock of the program's own may stand in the way of the request.
    sleepGuard_.disarm();
    applySleepLocks();
    // The action is the one selected now, not when the schedule was armed.
    const int powerAction = view_.comboIndex();
    firedSinceCheck_ = true;
    services_.requestShutdown(powerAction, [target = std::weak_ptr(answerTarget_),
                                            powerAction](const PowerAnswer& answer) {
        if (const auto handlers = target.lock())
            (*handlers)->shutdownAnswered(powerAction, answer);
    });
    // Only after the request: the warning must not hold up the firing by a moment.
    warning_.disarm();
    view_.withdrawShutdownWarning();
}

void FormHandlers::carryOut(ShutdownWarning::Step step)
{
    if (step.withdraw)
        view_.withdrawShutdownWarning();
    if (step.show)
        view_.showShutdownWarning(kShutdownWarningTitle, shutdownWarningText(view_.comboIndex()));
}

void FormHandlers::setCaptionToTime(const TimeOfDay& time)
{
    view_.setCaption("System Time: " + view_.timeText(time));
}

// --- Time fields ------------------------------------------------------------

void FormHandlers::Edit1Change()
{
    applyWrapRule(TimeField::Hours);
}

void FormHandlers::Edit2Change()
{
    applyWrapRule(TimeField::Minutes);
}

void FormHandlers::Edit3Change()
{
    applyWrapRule(TimeField::Seconds);
}

// -1 becomes the top value, the wrap value becomes 0. Each set runs this again,
// nested, and then changes nothing.
void FormHandlers::applyWrapRule(TimeField field)
{
    const int wrapValue = spinRange(field).max;
    if (view_.spinPosition(field) == -1)
        view_.setSpinPosition(field, wrapValue - 1);
    if (view_.spinPosition(field) == wrapValue)
        view_.setSpinPosition(field, 0);
}

// --- Notification area ------------------------------------------------------

void FormHandlers::Restore()
{
    if (view_.isApplicationMinimized())
        view_.unminimizeApplication();
    view_.showApplication();
    TrayIcon1Restore();
}

void FormHandlers::WindowListRestore()
{
    // The window manager has shown the window already; the user is back at it, as after
    // "&Apri", and the warning has done its work.
    hiddenToIcon_ = false;
    view_.withdrawShutdownWarning();
}

void FormHandlers::Minimize()
{
    switch (wayBack_) {
    case WayBack::NotificationArea:
        view_.minimizeApplication();
        view_.hideApplication();
        hiddenToIcon_ = true;
        break;
    case WayBack::WindowList:
        view_.minimizeApplication();
        break;
    case WayBack::None:
        // Nothing would bring the window back: it stays on the screen, also when a window
        // manager reports the command after it has minimised the window already.
        if (view_.isApplicationMinimized())
            view_.unminimizeApplication();
        break;
    }
}

void FormHandlers::TrayIcon1Restore()
{
    hiddenToIcon_ = false;
    view_.showForm();
    // The user is back at the window: the warning has done its work.
    view_.withdrawShutdownWarning();
}

void FormHandlers::leaveScreen()
{
    switch (wayBack_) {
    case WayBack::NotificationArea:
        view_.hideForm();
        hiddenToIcon_ = true;
        break;
    case WayBack::WindowList:
        view_.minimizeApplication();
        break;
    case WayBack::None:
        break;
    }
}

void FormHandlers::DesktopChanged(const DesktopReport& desktop)
{
    wayBack_ = wayBackFor(desktop);
    if (!hiddenToIcon_ || wayBack_ == WayBack::NotificationArea)
        return;
    hiddenToIcon_ = false;
    if (wayBack_ == WayBack::WindowList)
        view_.showFormMinimized();
    else
        view_.showForm();
}

void FormHandlers::Esci1Click()
{
    Restore();
}

void FormHandlers::Esci2Click()
{
    view_.closeForm();
}

// --- The system's answers ---------------------------------------------------

void FormHandlers::checkAtStart()
{
    if (!services_.checkShutdown)
        return;
    const int check = ++lastCheck_;
    const int powerAction = view_.comboIndex();
    firedSinceCheck_ = false;
    services_.checkShutdown(powerAction, [target = std::weak_ptr(answerTarget_), check,
                                          powerAction](const PowerAnswer& answer) {
        if (const auto handlers = target.lock())
            (*handlers)->startChecked(check, powerAction, answer);
    });
}

void FormHandlers::startChecked(int check, int powerAction, const PowerAnswer& answer)
{
    // Told while the user is still there; the schedule stays armed all the same.
    if (check != lastCheck_ || firedSinceCheck_ || answer.kind == PowerAnswer::Kind::Accepted)
        return;
    // A click on Start and the auto-start close together ask twice; the user has read the
    // first warning and learns nothing from the same words again.
    std::string text = foreseenRefusalText(powerAction, answer);
    if (text == startWarningShown_)
        return;
    startWarningShown_ = text;
    view_.showWarning(text);
}

void FormHandlers::shutdownAnswered(int powerAction, const PowerAnswer& answer)
{
    // The program stays fired: the controls locked, no second request.
    if (answer.kind == PowerAnswer::Kind::Accepted)
        return;
    Restore();
    view_.showError(failedRequestText(powerAction, answer));
}

} // namespace nocturo
