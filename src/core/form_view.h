#pragma once
// What the main window's behaviour needs of the window a front end composes: its
// controls, its timers and the window itself. The Qt window on Linux and the Win32
// window on Windows each implement it; the behaviour (form_handlers.h) is written once
// against it, and its tests run against a fake.

#include "clock.h"

#include <cstdint>
#include <string>

namespace nocturo {

// The three time fields: an edit box (Edit1..Edit3) and its spin control
// (UpDown1..UpDown3) each.
enum class TimeField { Hours, Minutes, Seconds };

// The controls the behaviour reads, sets, locks or unlocks.
enum class FormControl {
    BitBtn1,
    RadioButton1,
    RadioButton2,
    CheckBox1,
    UpDown1,
    UpDown2,
    UpDown3
};

enum class FormTimer {
    Timer1, // clock-mode tick, 1000 ms
    Timer2, // countdown tick, 1000 ms
    Timer3, // auto-start, 5000 ms
};

// A spin control's range: min is -1, max the wrap value (24 for hours, 60 for
// minutes and seconds), so that a step past either end reaches the wrap rule.
struct SpinRange {
    int min;
    int max;
};

constexpr SpinRange spinRange(TimeField field)
{
    return field == TimeField::Hours ? SpinRange{-1, 24} : SpinRange{-1, 60};
}

// The position a spin control takes when set to value: its low 16 bits read as
// signed, then the nearest end of the range for a value outside it (only a
// hand-edited settings file gives one).
std::int16_t spinPositionFor(int value, SpinRange range);

class FormView {
public:
    FormView() = default;
    FormView(const FormView&) = delete;
    FormView& operator=(const FormView&) = delete;
    virtual ~FormView() = default;

    // --- Time fields
    // The edit box's text: always the position in decimal.
    [[nodiscard]] virtual std::string fieldText(TimeField field) const = 0;
    [[nodiscard]] virtual int spinPosition(TimeField field) const = 0;
    // Sets the spin control to spinPositionFor(value). When the position changes, the
    // edit box shows it and the field's change handler (EditNChange) runs nested,
    // before this returns; an equal position changes nothing and runs nothing.
    virtual void setSpinPosition(TimeField field, int value) = 0;

    // --- Radio buttons and the check box
    [[nodiscard]] virtual bool isChecked(FormControl control) const = 0;
    // Checking RadioButton2 clears RadioButton1 (and the other way round). A change of
    // CheckBox1's state runs CheckBox1Click nested; setting the state it has runs nothing.
    virtual void setChecked(FormControl control, bool checked) = 0;

    // --- The power-action list: -1 (nothing selected), 0 or 1
    [[nodiscard]] virtual int comboIndex() const = 0;
    virtual void setComboIndex(int index) = 0;

    // A disabled control ignores the user.
    virtual void enableControl(FormControl control, bool enabled) = 0;

    // Enabling a disabled timer starts a fresh interval; enabling an enabled one leaves
    // its running interval alone; disabling stops its ticks at once.
    virtual void enableTimer(FormTimer timer, bool enabled) = 0;

    // --- The window
    virtual void setCaption(const std::string& caption) = 0;
    // The time of day in the user's regional long time format, no milliseconds.
    [[nodiscard]] virtual std::string timeText(const TimeOfDay& time) const = 0;
    // Start: the window leaves the screen; the program and its timers go on.
    virtual void hideForm() = 0;
    // The window comes back in its normal state, on top of the others, active.
    virtual void showForm() = 0;
    // A hidden window comes back minimised: into the window manager's list, not onto
    // the screen.
    virtual void showFormMinimized() = 0;
    // Closing the window ends the program; nothing asks or refuses.
    virtual void closeForm() = 0;

    // --- The application as the notification-area icon moves it
    [[nodiscard]] virtual bool isApplicationMinimized() const = 0;
    // Out of the minimised state, the main window with it.
    virtual void unminimizeApplication() = 0;
    // The taskbar entry is shown again and the program takes the foreground.
    virtual void showApplication() = 0;
    // The main window leaves the screen, minimised.
    virtual void minimizeApplication() = 0;
    // The taskbar entry goes away; only the icon leads back.
    virtual void hideApplication() = 0;

    // --- The warning a minute before the firing
    // Shown by the desktop's notifications, or at the notification-area icon; a click
    // on it runs Esci1Click, its "Chiudi" Esci2Click. Never waits for anything.
    virtual void showShutdownWarning(const std::string& title, const std::string& text) = 0;
    // Takes back the warning that is out, if any.
    virtual void withdrawShutdownWarning() = 0;

    // The error box: text already has its closing "." (errorDisplayText).
    virtual void showError(const std::string& text) = 0;
    // The same box with the warning icon instead of the stop icon: for what may still go
    // wrong, while nothing has failed yet.
    virtual void showWarning(const std::string& text) = 0;
};

} // namespace nocturo
