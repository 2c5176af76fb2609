// The window's behaviour against a fake window that keeps the controls' state the way
// both front ends do: a set spin position rewrites its field and runs the field's
// change handler nested, a change of the check box runs CheckBox1Click, the radio
// buttons are exclusive, and enabling a running timer keeps its interval.

#include "form_handlers.h"
#include "platform.h"
#include "temp_directory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace nocturo;
using nocturo::testing::readBytes;
using nocturo::testing::TempDirectory;
using nocturo::testing::writeBytes;

// Tests write straight to `reading`, and the handlers hold a pointer to this object, so a change
// takes effect at their next now(). Nothing moves by itself: without a call from the test, two
// readings in a row are identical, which is what makes exact expected times possible.
class FakeClock : public Clock {
public:
    // Noon as the wall clock and 5,000,000 ms on the elapsed clock. The two start from unrelated
    // values, so a result has to come from a difference in one clock, not from comparing one with
    // the other.
    ClockReading reading{{12, 0, 0}, 5'000'000};
    [[nodiscard]] ClockReading now() const override { return reading; }

    // Moves the wall clock alone. elapsedMs stays put, so a countdown that is already running does
    // not notice the call, while clock mode sees the new time at its next tick.
    void set(int hour, int minute, int second) { reading.local = {hour, minute, second}; }
    // Real time passes: the wall clock and the elapsed clock move together.
    void advanceSeconds(int seconds)
    {
        // The widening comes before the multiplication, so the product is formed in 64 bits; in a
        // 32-bit int it would overflow beyond about 2.1 million seconds.
        reading.elapsedMs += std::int64_t{seconds} * 1000;
        // Seconds of the day, wrapped at 86400: 23:59:30 is 86370, and 31 seconds later gives
        // 86401, which wraps to 1, or 0:00:01. The argument must not be negative enough to take
        // the sum below zero, because % would then leave a negative total and a meaningless time;
        // jumpWallClock turns backward jumps into forward ones for this reason.
        const int total = (reading.local.hour * 3600 + reading.local.minute * 60 +
                           reading.local.second + seconds) %
                          86400;
        // Splits the total back into fields. 37818 gives 37818 / 3600 = 10, 630 % 60 = 30 and
        // 37818 % 60 = 18, so 10:30:18.
        reading.local = {total / 3600, total / 60 % 60, total % 60};
    }
};

// A timer reduced to its switch. It does not run: tests call the timer's handler themselves when
// an interval is supposed to have ended.
struct FakeTimer {
    bool enabled = false;
    // Counts changes from off to on. Enabling a timer that is already on leaves the count alone,
    // so a count of 1 after two Starts proves that the running interval was not begun again.
    int intervalsStarted = 0;
};

// Keeps what the handlers set as plain public state, which the tests read for their checks and
// sometimes write to set up a situation without running any handler. Setting a member directly,
// such as `combo` or `minimized`, skips the nested calls and the step log that the overriding
// methods produce.
class FakeFormView : public FormView {
public:
    // Not owned, and null until the owner sets it. The handlers need a reference to the view at
    // construction, so the view exists first and gets this pointer afterwards. It has to be set
    // before a spin position or the check box changes, since both call through it without a null
    // check.
    FormHandlers* handlers = nullptr;

    // Indexed by TimeField: hours, minutes, seconds. The position and the text are stored
    // separately because the handlers can read either one, and a test can put a text in a field
    // that no position would produce.
    std::array<int, 3> positions{0, 0, 0};
    std::array<std::string, 3> texts{"0", "0", "0"};
    std::array<int, 3> changeHandlerRuns{0, 0, 0};
    // The form's initial choice is clock mode. Exactly one of the two radio flags is true at the
    // start, and choosing either button through setChecked keeps it so.
    bool radio1 = true;
    bool radio2 = false;
    bool checkBox = false;
    int checkBoxClicks = 0;
    // -1 is the state with no entry selected. It is a legitimate selection for a firing and for a
    // save, not an error value, and it differs from the 0 that loading without a `mode` key
    // selects.
    int combo = -1;
    // Holds the opposite of "enabled", and holds a control only once the handlers have set it. A
    // control without an entry counts as enabled, so the map can start empty.
    std::map<FormControl, bool> disabled;
    std::map<FormTimer, FakeTimer> timers;
    std::string caption = "Nocturo rel. 1.3";
    // Whether the form itself is visible. It is tracked apart from `minimized`, which belongs to
    // the application: minimizeApplication leaves `shown` true, and hideForm leaves `minimized` as
    // it was.
    bool shown = true;
    bool minimized = false;
    bool closed = false;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    // The window operations of the notification area, in the order they ran.
    std::vector<std::string> windowSteps;

    [[nodiscard]] int position(TimeField field) const { return positions.at(index(field)); }
    [[nodiscard]] bool isEnabled(FormControl control) const
    {
        // The lookup with contains comes first because at() throws for a missing key, and
        // operator[] is not available on a const map.
        return !disabled.contains(control) || !disabled.at(control);
    }
    [[nodiscard]] bool timerEnabled(FormTimer timer) const
    {
        return timers.contains(timer) && timers.at(timer).enabled;
    }
    [[nodiscard]] int intervalsStarted(FormTimer timer) const
    {
        return timers.contains(timer) ? timers.at(timer).intervalsStarted : 0;
    }

    [[nodiscard]] std::string fieldText(TimeField field) const override
    {
        return texts.at(index(field));
    }
    [[nodiscard]] int spinPosition(TimeField field) const override { return position(field); }
    void setSpinPosition(TimeField field, int value) override
    {
        const std::size_t i = index(field);
        // The wrap is applied before the comparison, so what counts is the position that would be
        // shown and not the value asked for. With hours at 0, setting 24 gives 0 again and no
        // change handler runs; with hours at 23 the same call is a change.
        const int next = spinPositionFor(value, spinRange(field));
        if (next == positions.at(i))
            return;
        // Position and text are both updated before the change handler runs, because that handler
        // runs nested and may read either. If it sets the field to the value just stored, the
        // comparison above ends the recursion.
        positions.at(i) = next;
        texts.at(i) = std::to_string(next);
        ++changeHandlerRuns.at(i);
        switch (field) {
        case TimeField::Hours:
            handlers->Edit1Change();
            break;
        case TimeField::Minutes:
            handlers->Edit2Change();
            break;
        case TimeField::Seconds:
            handlers->Edit3Change();
            break;
        }
    }
    // Controls that have no checked state answer false instead of failing.
    [[nodiscard]] bool isChecked(FormControl control) const override
    {
        switch (control) {
        case FormControl::RadioButton1:
            return radio1;
        case FormControl::RadioButton2:
            return radio2;
        case FormControl::CheckBox1:
            return checkBox;
        default:
            return false;
        }
    }
    void setChecked(FormControl control, bool checked) override
    {
        if (control == FormControl::CheckBox1) {
            // Setting the box to the state it already has is no click. Loading settings with
            // AutoCountdown off therefore runs no click handler on a fresh window.
            if (checked == checkBox)
                return;
            // Stored before the handler is called, so CheckBox1Click sees the new state when it
            // asks the view.
            checkBox = checked;
            ++checkBoxClicks;
            handlers->CheckBox1Click();
        } else if (checked) {
            // Both flags are derived from the one chosen button, which makes the pair exclusive.
            // Unchecking a radio button has no effect here; a button goes off when the other one
            // is chosen. No handler is called for this change.
            radio1 = control == FormControl::RadioButton1;
            radio2 = control == FormControl::RadioButton2;
        }
    }
    [[nodiscard]] int comboIndex() const override { return combo; }
    void setComboIndex(int value) override { combo = value; }
    void enableControl(FormControl control, bool enabled) override { disabled[control] = !enabled; }
    void enableTimer(FormTimer timer, bool enabled) override
    {
        // operator[] creates the timer, switched off, the first time it is mentioned. Disabling a
        // timer that was never used therefore leaves an entry that still reads as off.
        FakeTimer& fake = timers[timer];
        if (enabled && !fake.enabled)
            ++fake.intervalsStarted;
        fake.enabled = enabled;
    }
    void setCaption(const std::string& text) override { caption = text; }
    [[nodiscard]] std::string timeText(const TimeOfDay& time) const override
    {
        // Hours stay unpadded while minutes and seconds get two digits, so half a minute past
        // midnight reads 0.00.30. The expected captions depend on this form and not on the
        // machine's locale.
        return std::to_string(time.hour) + "." + twoDigits(time.minute) + "." +
               twoDigits(time.second);
    }
    void hideForm() override
    {
        windowSteps.emplace_back("hideForm");
        shown = false;
    }
    void showForm() override
    {
        windowSteps.emplace_back("showForm");
        shown = true;
    }
    void showFormMinimized() override
    {
        // Sets both flags: the form is visible again, but as a minimised window. Restore then
        // finds the application minimised and has to undo that first.
        windowSteps.emplace_back("showFormMinimized");
        shown = true;
        minimized = true;
    }
    // Records the request and destroys nothing, so a test can go on examining the view after the
    // program has been told to close.
    void closeForm() override { closed = true; }
    [[nodiscard]] bool isApplicationMinimized() const override { return minimized; }
    void unminimizeApplication() override
    {
        windowSteps.emplace_back("unminimizeApplication");
        minimized = false;
    }
    void showApplication() override { windowSteps.emplace_back("showApplication"); }
    void minimizeApplication() override
    {
        windowSteps.emplace_back("minimizeApplication");
        minimized = true;
    }
    void hideApplication() override { windowSteps.emplace_back("hideApplication"); }
    void showError(const std::string& text) override { errors.push_back(text); }
    void showWarning(const std::string& text) override { warnings.push_back(text); }
    void showShutdownWarning(const std::string& title, const std::string& text) override
    {
        // Goes to the `notice` callback and not to `warnings`, which holds the message boxes from
        // showWarning. The prefix "show " tells it apart from "withdraw" in a log that mixes both
        // with the requests.
        notice("show " + title + ": " + text);
    }
    void withdrawShutdownWarning() override { notice("withdraw"); }

    // The warnings shown and withdrawn, and the requests, in order (set by a test).
    std::function<void(const std::string&)> notice = [](const std::string&) {};

private:
    // Relies on the TimeField values being 0, 1 and 2 in the order hours, minutes, seconds, which
    // is also the order of the arrays written out in the expectations. A value beyond that makes
    // at() throw.
    static std::size_t index(TimeField field) { return static_cast<std::size_t>(field); }
    static std::string twoDigits(int value)
    {
        return (value < 10 ? "0" : "") + std::to_string(value);
    }
};

// A second window of the program on the same clock and settings file, as a new start
// of the program would make it.
struct FreshWindow {
    // Declared before `handlers`, because members are built in declaration order and the handlers
    // take a reference to the view. Destruction runs the other way round, so the view outlives
    // them.
    FakeFormView view;
    FormHandlers handlers;

    // Requests go nowhere, and the check at Start and the sleep locks have no function at all.
    // Tests press Start in such a window, so the handlers have to cope with both being empty. The
    // clock is passed on by address and must outlive the window.
    FreshWindow(const Clock& clock, const std::filesystem::path& settingsPath)
        : handlers(view, FormServices{.clock = &clock,
                                      .requestShutdown = [](int, const PowerAnswered&) {},
                                      .checkShutdown = {},
                                      .settingsPath = settingsPath,
                                      .settingsLoadPath = {},
                                      .files = &nocturo::platform::fileSystem(),
                                      .holdSleepLocks = {}})
    {
        // Points into this very object. A copied or moved window would keep the pointer to the old
        // one's handlers, so windows are created in place and stay there.
        view.handlers = &handlers;
    }
};

// A window as start-up leaves it: composed with the form's values, settings not yet
// loaded, its settings file in a fresh directory.
class FormHandlersTest : public ::testing::Test {
protected:
    // Comes first among the members because the handlers' settings path is built from it, and it
    // is removed last, after the handlers are gone.
    TempDirectory dir;
    FakeClock clock;
    FakeFormView view;
    // The power action of each firing, in order. Its size doubles as the number of firings, which
    // is how tests check that nothing has fired yet or that nothing fired twice.
    std::vector<int> requests;
    // An extra hook for a test that wants to log the moment of a firing; it is called after the
    // action has been stored in `requests`.
    std::function<void(int)> onRequest = [](int) {};
    // Where the system's answers would go, in the order asked: at the firing, at Start.
    std::vector<PowerAnswered> requestAnswers;
    // The actions asked about at Start. Entry i belongs to entry i of `checkAnswers`, since the
    // service below appends to both in one call.
    std::vector<int> checks;
    std::vector<PowerAnswered> checkAnswers;
    std::function<void(const SleepLocks&)> onSleepLocks = [](const SleepLocks&) {};
    // Last of the data members on purpose: its services capture `this` and use the clock, the
    // view, the vectors and the callbacks, all of which must exist before it and still exist when
    // it is destroyed.
    FormHandlers handlers{
        view, FormServices{
                  .clock = &clock,
                  .requestShutdown =
                      [this](int action, PowerAnswered answered) {
                          requests.push_back(action);
                          // The answer callback is kept and not called. The test decides when the
                          // system answers, with what, or whether it answers at all, and can do so
                          // after the firing or after another Start.
                          requestAnswers.push_back(std::move(answered));
                          onRequest(action);
                      },
                  .checkShutdown =
                      [this](int action, PowerAnswered answered) {
                          checks.push_back(action);
                          checkAnswers.push_back(std::move(answered));
                      },
                  .settingsPath = dir.path() / "nocturo.INI",
                  .settingsLoadPath = {},
                  .files = &nocturo::platform::fileSystem(),
                  .holdSleepLocks = [this](const SleepLocks& locks) { onSleepLocks(locks); },
              }};

    // Closes the circle between view and handlers before any test body runs. Until this point a
    // changed field or a click on the box would call through a null pointer.
    FormHandlersTest() { view.handlers = &handlers; }

    // Has to stay the same path as the one given to the services above, or tests would prepare and
    // inspect a file the handlers do not use.
    [[nodiscard]] std::filesystem::path settingsPath() const { return dir.path() / "nocturo.INI"; }

    // Runs a handler as the front ends do: inside the error trap.
    template <class Handler> void run(Handler handler)
    {
        // An exception from the handler is turned into an entry in view.errors, which is how the
        // tests see a failed load or save. Handlers called directly on a window, as the tests with
        // FreshWindow do, have no such trap, and an exception would end the test.
        runTrapped(view, [&] { (handlers.*handler)(); });
    }

    void load(const std::string& content)
    {
        // The file must be in place before FormCreate, which reads it once. Changing it afterwards
        // has no effect on this window.
        writeBytes(settingsPath(), content);
        run(&FormHandlers::FormCreate);
    }

    // Goes through the spin controls, so every field that really changes also runs its change
    // handler. While clock mode is armed the handlers see no tick between the three changes, so a
    // half-set time is not acted upon.
    void setFields(int hours, int minutes, int seconds)
    {
        view.setSpinPosition(TimeField::Hours, hours);
        view.setSpinPosition(TimeField::Minutes, minutes);
        view.setSpinPosition(TimeField::Seconds, seconds);
    }

    void selectCountdown() { view.setChecked(FormControl::RadioButton2, true); }

    // One tick of the armed mode's timer, a second of real time after the last one.
    void tick()
    {
        // The clock moves before the handler runs, so the handler finds the new second. Started at
        // 10:30:17, the first tick shows 10:30:18.
        clock.advanceSeconds(1);
        // Runs at most one handler, that of the armed mode. With neither timer on, the second
        // still passes but nothing else happens; scripts rely on this when they tick on past the
        // firing. Timer3, the auto-start, is not driven from here and has to be run by name.
        if (view.timerEnabled(FormTimer::Timer1))
            run(&FormHandlers::Timer1Timer);
        else if (view.timerEnabled(FormTimer::Timer2))
            run(&FormHandlers::Timer2Timer);
    }

    [[nodiscard]] std::array<int, 3> fields() const
    {
        return {view.position(TimeField::Hours), view.position(TimeField::Minutes),
                view.position(TimeField::Seconds)};
    }
};

// ----- Loading the settings ----------------------------------------------------------

struct LoadCase {
    const char* name;
    std::optional<std::string> file; // nullopt: no settings file
    std::array<int, 3> fields;
    bool countdown;
    bool autoStart;
    int powerAction;
    std::optional<std::string> error;
};

// Google Test finds this by argument-dependent lookup and uses it when it prints a failing
// parameter. Without it the report would show the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Google Test builds a new fixture for each parameter, so every case has its own directory, clock
// and window, and no settings file is left over from the case before.
class Load : public FormHandlersTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Load, AppliesEveryKeyAndStopsAtTheFirstBadTimeValue)
{
    const LoadCase& c = GetParam();
    // Skipped for nullopt, so FormCreate meets a directory without a settings file. That differs
    // from an empty file only on disk, and the last check of this test is about exactly that
    // difference.
    if (c.file)
        writeBytes(settingsPath(), *c.file);
    run(&FormHandlers::FormCreate);

    // The fields are compared as shown, after the wrap, not as written in the file. An interrupted
    // load keeps those applied before the bad one: with HH=4, mm=5 and ss=7a the window shows 4, 5
    // and 0.
    EXPECT_EQ(fields(), c.fields);
    EXPECT_EQ(view.radio2, c.countdown);
    EXPECT_EQ(view.radio1, !c.countdown);
    EXPECT_EQ(view.checkBox, c.autoStart);
    // The auto-start timer follows the flag in the file. When a time value is bad, the load stops
    // before the flags are applied, so AutoCountdown=1 arms nothing.
    EXPECT_EQ(view.timerEnabled(FormTimer::Timer3), c.autoStart);
    EXPECT_EQ(view.combo, c.powerAction);
    EXPECT_EQ(view.errors,
              c.error ? std::vector<std::string>{*c.error} : std::vector<std::string>{});
    EXPECT_EQ(std::filesystem::exists(settingsPath()), c.file.has_value())
        << "the load never creates the file";
}

// Hours, minutes and seconds are strict numbers: text that is not one raises an error and ends the
// load, leaving mode, box and combo untouched. The flags and `mode` are lenient: a word counts as
// 0. Hours are first cut to 16 bits, so 65547 = 65536 + 11 shows 11. Values too far out show what
// the nearest end shows: 100 hours give 0 as 24 does, and -5 minutes give 59 as -1 does. A `mode`
// beyond the list selects nothing, while a missing one selects entry 0.
INSTANTIATE_TEST_SUITE_P(
    FormHandlers, Load,
    ::testing::Values(
        LoadCase{"no_file", std::nullopt, {0, 0, 0}, false, false, 0, std::nullopt},
        LoadCase{"every_key",
                 "[Settings]\nCountdown=1\nAutoCountdown=1\nHH=1\nmm=2\nss=3\nmode=1\n",
                 {1, 2, 3},
                 true,
                 true,
                 1,
                 std::nullopt},
        LoadCase{"bad_hours_end_the_load",
                 "[Settings]\nCountdown=1\nAutoCountdown=1\nHH=abc\nmm=2\nss=3\nmode=1\n",
                 {0, 0, 0},
                 false,
                 false,
                 -1,
                 "'abc' is not a valid integer value."},
        LoadCase{"bad_seconds_keep_hours_and_minutes",
                 "[Settings]\nHH=4\nmm=5\nss=7a\nmode=1\n",
                 {4, 5, 0},
                 false,
                 false,
                 -1,
                 "'7a' is not a valid integer value."},
        LoadCase{"empty_hours_fail",
                 "[Settings]\nHH=\n",
                 {0, 0, 0},
                 false,
                 false,
                 -1,
                 "'' is not a valid integer value."},
        LoadCase{"signed_hex_fails",
                 "[Settings]\nHH=-$7\n",
                 {0, 0, 0},
                 false,
                 false,
                 -1,
                 "'-$7' is not a valid integer value."},
        LoadCase{"hex_forms",
                 "[Settings]\nHH=$A\nmm=0xA\nss=xA\n",
                 {10, 10, 10},
                 false,
                 false,
                 0,
                 std::nullopt},
        LoadCase{"sign_leading_zeros_and_spaces",
                 "[Settings]\nHH=+7\nmm=007\nss=\"  7\"\n",
                 {7, 7, 7},
                 false,
                 false,
                 0,
                 std::nullopt},
        LoadCase{"wrap_values_show_zero",
                 "[Settings]\nHH=24\nmm=60\nss=60\n",
                 {0, 0, 0},
                 false,
                 false,
                 0,
                 std::nullopt},
        LoadCase{"minus_one_shows_the_top_value",
                 "[Settings]\nHH=-1\nmm=-1\nss=-1\n",
                 {23, 59, 59},
                 false,
                 false,
                 0,
                 std::nullopt},
        LoadCase{"hours_keep_their_low_sixteen_bits",
                 "[Settings]\nHH=65547\n",
                 {11, 0, 0},
                 false,
                 false,
                 0,
                 std::nullopt},
        LoadCase{"out_of_range_takes_the_nearest_end",
                 "[Settings]\nHH=100\nmm=-5\n",
                 {0, 59, 0},
                 false,
                 false,
                 0,
                 std::nullopt},
        LoadCase{"flags_true_for_any_nonzero_number",
                 "[Settings]\nCountdown=0x10\nAutoCountdown=-1\n",
                 {0, 0, 0},
                 true,
                 true,
                 0,
                 std::nullopt},
        LoadCase{"flags_false_for_words",
                 "[Settings]\nCountdown=yes\nAutoCountdown=true\n",
                 {0, 0, 0},
                 false,
                 false,
                 0,
                 std::nullopt},
        LoadCase{"mode_no_number_selects_switch_off",
                 "[Settings]\nmode=abc\n",
                 {0, 0, 0},
                 false,
                 false,
                 0,
                 std::nullopt},
        LoadCase{"mode_minus_one_selects_nothing",
                 "[Settings]\nmode=-1\n",
                 {0, 0, 0},
                 false,
                 false,
                 -1,
                 std::nullopt},
        LoadCase{"mode_out_of_the_list_selects_nothing",
                 "[Settings]\nmode=7\n",
                 {0, 0, 0},
                 false,
                 false,
                 -1,
                 std::nullopt}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Guards an order inside the load. A click on the box cancels a pending auto-start, and ticking it
// from code runs the same click handler. Armed first, the timer would be switched off again by the
// load's own tick of the box, and AutoCountdown would do nothing.
TEST_F(FormHandlersTest, LoadTicksTheBoxBeforeItArmsTheAutoStart)
{
    load("[Settings]\nAutoCountdown=1\n");
    EXPECT_EQ(view.checkBoxClicks, 1) << "ticking the box runs its click handler";
    EXPECT_TRUE(view.timerEnabled(FormTimer::Timer3)) << "and that does not cancel the auto-start";
}

// ----- Saving the settings -----------------------------------------------------------

TEST_F(FormHandlersTest, FirstSaveWritesTheSixKeysInOrder)
{
    // Loading with no file selects entry 0 in the combo, which is where the expected `mode=0`
    // comes from. On a window that has not been loaded the combo is -1, and that is what would be
    // saved.
    run(&FormHandlers::FormCreate);
    run(&FormHandlers::SpeedButton1Click);
    // The comparison is of raw bytes, so the line end has to be the one a newly created file gets.
    const std::string nl = nocturo::testing::kNewFileLineEnd;
    EXPECT_EQ(readBytes(settingsPath()), "[Settings]" + nl + "Countdown=0" + nl +
                                             "AutoCountdown=0" + nl + "HH=0" + nl + "mm=0" + nl +
                                             "ss=0" + nl + "mode=0" + nl);
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(FormHandlersTest, SaveThenLoadGivesTheSameChoices)
{
    setFields(23, 59, 1);
    selectCountdown();
    view.setChecked(FormControl::CheckBox1, true);
    // No selection must survive the round trip as -1. It would be easy to lose, since a load that
    // finds no `mode` key selects entry 0.
    view.combo = -1;
    run(&FormHandlers::SpeedButton1Click);

    // A separate window with its own controls, all at their defaults, so whatever it shows after
    // FormCreate can have come only from the file.
    FreshWindow window(clock, settingsPath());
    FakeFormView& fresh = window.view;
    window.handlers.FormCreate();
    EXPECT_EQ(fresh.positions, (std::array<int, 3>{23, 59, 1}));
    EXPECT_TRUE(fresh.radio2);
    EXPECT_TRUE(fresh.checkBox);
    EXPECT_EQ(fresh.combo, -1);
}

// A running countdown writes the time left into the fields, and Save stores the fields as they
// stand. One minute less five ticks leaves 0:0:55, so the original minute is not what the file
// holds.
TEST_F(FormHandlersTest, SaveDuringACountdownStoresTheTimeLeft)
{
    setFields(0, 1, 0);
    selectCountdown();
    run(&FormHandlers::BitBtn1Click);
    for (int i = 0; i < 5; ++i)
        tick();
    run(&FormHandlers::SpeedButton1Click);
    const std::string saved = readBytes(settingsPath());
    EXPECT_NE(saved.find("Countdown=1"), std::string::npos);
    EXPECT_NE(saved.find("mm=0"), std::string::npos);
    EXPECT_NE(saved.find("ss=55"), std::string::npos);
}

TEST_F(FormHandlersTest, FailedSaveShowsTheErrorAndWritesNothingElse)
{
    // A directory under the file's name makes the write fail on every platform without touching
    // permissions. It must still be a directory afterwards, which shows that the failed save did
    // not replace or delete it.
    std::filesystem::create_directory(settingsPath()); // a directory in the file's place
    run(&FormHandlers::SpeedButton1Click);
    EXPECT_EQ(view.errors,
              std::vector<std::string>{"Unable to write to " + settingsPath().string() + "."});
    EXPECT_TRUE(std::filesystem::is_directory(settingsPath()));
    EXPECT_TRUE(view.shown);
    EXPECT_FALSE(view.timerEnabled(FormTimer::Timer1));
}

// An administrator's defaults are read at start and never written: Save writes the
// user's own file, which the next start reads.
TEST(FormHandlersDefaults, LoadsTheDefaultsFileAndSavesTheUsersOwn)
{
    TempDirectory dir;
    FakeClock clock;
    const std::filesystem::path defaults = dir.path() / "defaults.INI";
    const std::filesystem::path own = dir.path() / "own.INI";
    const std::string defaultsText = "[Settings]\nHH=22\nmm=0\nAutoCountdown=1\n";
    writeBytes(defaults, defaultsText);
    FakeFormView view;
    FormHandlers handlers(view, FormServices{.clock = &clock,
                                             .requestShutdown = [](int, const PowerAnswered&) {},
                                             .checkShutdown = {},
                                             .settingsPath = own,
                                             .settingsLoadPath = defaults,
                                             .files = &nocturo::platform::fileSystem(),
                                             .holdSleepLocks = {}});
    view.handlers = &handlers;
    handlers.FormCreate();
    EXPECT_EQ(view.positions, (std::array<int, 3>{22, 0, 0}));
    EXPECT_TRUE(view.timerEnabled(FormTimer::Timer3));
    // Changes one value so that the saved file can be told from the defaults: 23 can appear in the
    // user's own file only through Save.
    view.setSpinPosition(TimeField::Hours, 23);
    handlers.SpeedButton1Click();
    // Compared byte for byte with the text written at the top, so even a rewrite with the same
    // values in another layout would show.
    EXPECT_EQ(readBytes(defaults), defaultsText);
    EXPECT_NE(readBytes(own).find("HH=23"), std::string::npos);
}

// ----- Start ---------------------------------------------------------------------------

struct StartCase {
    const char* name;
    bool countdown;
    TimeOfDay startTime;
    std::array<int, 3> fields;
    // The fields in seconds plus the start time in seconds of the day, and not reduced at
    // midnight: half an hour from 23:59:50 is 1800 + 86390 = 88190, more than a day has.
    std::int32_t targetSeconds;
    std::int32_t remainingSeconds;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class Start : public FormHandlersTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(Start, ArmsTheModeLocksTheControlsAndHides)
{
    const StartCase& c = GetParam();
    if (c.countdown)
        selectCountdown();
    setFields(c.fields[0], c.fields[1], c.fields[2]);
    // The wall clock is set last, immediately before Start, because Start reads it to work out
    // TargetSeconds.
    clock.set(c.startTime.hour, c.startTime.minute, c.startTime.second);
    run(&FormHandlers::BitBtn1Click);

    EXPECT_EQ(view.timerEnabled(FormTimer::Timer1), !c.countdown);
    EXPECT_EQ(view.timerEnabled(FormTimer::Timer2), c.countdown);
    // TargetSeconds and RemainingSeconds are read without a window object: they are not members of
    // `handlers`, so their values here are those left by the Start just made.
    EXPECT_EQ(TargetSeconds, c.targetSeconds);
    EXPECT_EQ(RemainingSeconds, c.remainingSeconds);
    for (auto control :
         {FormControl::BitBtn1, FormControl::RadioButton1, FormControl::RadioButton2})
        EXPECT_FALSE(view.isEnabled(control));
    // A countdown writes the time left into the fields at every tick, so the user is kept from
    // changing them. In clock mode they are the target and stay open to change while armed.
    for (auto control : {FormControl::UpDown1, FormControl::UpDown2, FormControl::UpDown3})
        EXPECT_EQ(view.isEnabled(control), !c.countdown)
            << "spin controls lock in countdown mode only";
    EXPECT_TRUE(view.isEnabled(FormControl::CheckBox1));
    EXPECT_FALSE(view.shown);
    EXPECT_EQ(view.caption, "Nocturo rel. 1.3") << "Start leaves the caption alone";
    // Start does not fire even when nothing is left to wait for. A countdown of 0:0:0 is armed
    // like any other and fires at its first tick.
    EXPECT_TRUE(requests.empty());
}

// In clock mode both numbers come from the same sum although the fields are a time of day:
// 10:30:20 is 37820 and the start at 10:30:40 is 37840, giving a target of 75660 and 37820
// remaining. The last case starts at second 1 with empty fields, so the target is 1 and nothing
// remains.
INSTANTIATE_TEST_SUITE_P(
    FormHandlers, Start,
    ::testing::Values(
        StartCase{"clock_mode", false, {10, 30, 40}, {10, 30, 20}, 37820 + 37840, 37820},
        StartCase{"countdown_half_an_hour", true, {23, 59, 50}, {0, 30, 0}, 1800 + 86390, 1800},
        StartCase{"countdown_of_nothing", true, {0, 0, 1}, {0, 0, 0}, 1, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ----- Ticks ---------------------------------------------------------------------------

TEST_F(FormHandlersTest, ClockModeShowsTheTimeUntilTheSetSecondThenFires)
{
    setFields(10, 30, 20);
    clock.set(10, 30, 17);
    view.combo = 0;
    run(&FormHandlers::BitBtn1Click);

    tick(); // 10:30:18
    EXPECT_EQ(view.caption, "System Time: 10.30.18");
    view.combo = 1; // the action selected at the firing counts
    tick();         // 10:30:19
    EXPECT_TRUE(requests.empty());
    tick(); // 10:30:20
    EXPECT_EQ(view.caption, "Shutdown");
    EXPECT_EQ(requests, std::vector<int>{1});
    EXPECT_FALSE(view.timerEnabled(FormTimer::Timer1));
}

// Clock mode reads the fields afresh at every tick. The target moves from 10:31:00 to 10:30:00
// when it is already 10:30:58, and the tick at 10:30:59 fires: the hour and minute match and the
// set second has been reached. The test for the second is "at or after", not "equal".
TEST_F(FormHandlersTest, ClockModeTakesFieldsChangedWhileArmed)
{
    setFields(10, 31, 0);
    clock.set(10, 30, 58);
    run(&FormHandlers::BitBtn1Click);
    view.setSpinPosition(TimeField::Minutes, 30); // reopened from the tray and changed
    tick();
    EXPECT_EQ(requests, std::vector<int>{-1}) << "no entry selected restarts";
}

TEST_F(FormHandlersTest, CountdownShowsTheTimeLeftThenFiresWithSecondsAtZero)
{
    selectCountdown();
    setFields(0, 1, 2);
    clock.set(23, 59, 30);
    view.combo = 0;
    run(&FormHandlers::BitBtn1Click);

    tick();
    EXPECT_EQ(fields(), (std::array<int, 3>{0, 1, 1}));
    EXPECT_EQ(RemainingSeconds, 61);
    EXPECT_EQ(view.caption, "System Time: 23.59.31");
    // 62 seconds in all, of which one has passed, so after 60 more a single second is left. The
    // wall clock goes from 23:59:30 to 0:00:31 in the meantime without disturbing the count.
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_EQ(fields(), (std::array<int, 3>{0, 0, 1}));
    EXPECT_EQ(view.caption, "System Time: 0.00.31") << "across midnight";
    EXPECT_TRUE(requests.empty());

    tick();
    EXPECT_EQ(fields(), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(view.caption, "Shutdown");
    EXPECT_EQ(requests, std::vector<int>{0});
    EXPECT_FALSE(view.timerEnabled(FormTimer::Timer2));
    // Only the sign is checked: after a firing nothing may remain, but the exact value is left
    // open.
    EXPECT_LE(RemainingSeconds, 0);
}

// Timer2Timer is run directly instead of through tick(), since tick() would move both clocks
// together. After 29 s of elapsed time one second is left, although the wall clock has jumped from
// noon to 3:00; one more second and it fires.
TEST_F(FormHandlersTest, CountdownFiresOnceItsTimeHasPassedWhateverTheWallClockDid)
{
    selectCountdown();
    setFields(0, 0, 30);
    run(&FormHandlers::BitBtn1Click);
    clock.set(3, 0, 0); // the wall clock set back, and forward again: only elapsed time counts
    clock.reading.elapsedMs += 29'000;
    run(&FormHandlers::Timer2Timer);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(fields(), (std::array<int, 3>{0, 0, 1}));
    clock.reading.elapsedMs += 1'000;
    run(&FormHandlers::Timer2Timer);
    EXPECT_EQ(requests.size(), 1U);
}

TEST_F(FormHandlersTest, FiringUsesTheActionSelectedAtThatMoment)
{
    struct Case {
        int atStart;
        int atFiring;
    };
    // All four passes use the same window. Start is called as a handler, so it runs although the
    // first pass has disabled its button, and it arms the countdown anew after each firing.
    // Clearing `requests` keeps the passes apart.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{0, -1}, Case{1, 0}}) {
        requests.clear();
        view.combo = c.atStart;
        selectCountdown();
        run(&FormHandlers::BitBtn1Click);
        view.combo = c.atFiring;
        tick(); // a countdown of 0:0:0 fires at the first tick
        EXPECT_EQ(requests, std::vector<int>{c.atFiring}) << "selected at Start: " << c.atStart;
    }
}

// ----- Auto-start ----------------------------------------------------------------------

TEST_F(FormHandlersTest, AutoStartArmsTheSelectedModeAndEndsItself)
{
    load("[Settings]\nAutoCountdown=1\nHH=10\nmm=30\nss=20\n");
    // Run by hand, standing for the end of the auto-start's interval. The clock shows noon and the
    // target is 10:30:20, so arming clock mode cannot fire anything here.
    run(&FormHandlers::Timer3Timer);
    EXPECT_FALSE(view.timerEnabled(FormTimer::Timer3));
    EXPECT_TRUE(view.timerEnabled(FormTimer::Timer1)) << "clock mode, as the settings select";
    EXPECT_FALSE(view.shown);
}

// The load ticks the box, so unticking it is a real change that runs the click handler and
// cancels. Ticking it once more is a second click: it stores the preference for the next start but
// does not bring the cancelled auto-start back.
TEST_F(FormHandlersTest, AnyClickOnTheBoxCancelsAPendingAutoStart)
{
    for (bool tickedAgain : {false, true}) {
        writeBytes(settingsPath(), "[Settings]\nAutoCountdown=1\n");
        // Each pass needs a window whose auto-start is still pending, and the first pass cancels
        // it for good, hence a new window and a file written again.
        FreshWindow window(clock, settingsPath());
        FakeFormView& fresh = window.view;
        window.handlers.FormCreate();
        fresh.setChecked(FormControl::CheckBox1, false);
        if (tickedAgain)
            fresh.setChecked(FormControl::CheckBox1, true);
        EXPECT_FALSE(fresh.timerEnabled(FormTimer::Timer3)) << "ticked again: " << tickedAgain;
        EXPECT_TRUE(fresh.shown);
    }
}

// Start run twice loses no time. The first one counts from 1:00, two ticks leave 0:0:58 in the
// fields, and the second Start takes those 58 seconds as its duration. Timer2 is already on, so
// enabling it again does not begin a new interval.
TEST_F(FormHandlersTest, ManualStartDuringThePendingAutoStartIsRunAgainByIt)
{
    load("[Settings]\nAutoCountdown=1\nCountdown=1\nmm=1\n");
    run(&FormHandlers::BitBtn1Click);
    EXPECT_TRUE(view.timerEnabled(FormTimer::Timer3))
        << "a manual Start leaves the auto-start armed";
    tick();
    tick();
    run(&FormHandlers::Timer3Timer); // five seconds after the load
    EXPECT_EQ(RemainingSeconds, 58) << "the time left that the fields show";
    EXPECT_EQ(view.intervalsStarted(FormTimer::Timer2), 1) << "the running interval goes on";
    EXPECT_FALSE(view.timerEnabled(FormTimer::Timer3));
}

TEST_F(FormHandlersTest, AutoStartThatFailsTriesAgainAnIntervalLater)
{
    load("[Settings]\nAutoCountdown=1\n");
    // Written into the text alone, past setSpinPosition, so the position stays valid and the
    // failure comes from the conversion when Start reads the field.
    view.texts[0] = "x"; // no front end writes such a text; the trap must still hold
    run(&FormHandlers::Timer3Timer);
    EXPECT_EQ(view.errors, std::vector<std::string>{"'x' is not a valid integer value."});
    // The order inside the handlers shows in what is left behind. Timer3 is switched off after
    // Start has succeeded, so the exception leaves it on; the mode's timer was enabled before the
    // field was read, and hiding the window would have come after.
    EXPECT_TRUE(view.timerEnabled(FormTimer::Timer3));
    EXPECT_TRUE(view.timerEnabled(FormTimer::Timer1)) << "Start had set the timers by then";
    EXPECT_TRUE(view.shown);
}

// ----- Time fields ---------------------------------------------------------------------

struct WrapCase {
    const char* name;
    TimeField field;
    int from;
    int set;
    int shown;
};

void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.name;
}

class WrapRule : public FormHandlersTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapRule, KeepsEachFieldWithinItsRange)
{
    const WrapCase& c = GetParam();
    // Does nothing when `from` is 0, as the field is there already. The snapshot on the next line
    // is taken after it so that the neighbours are compared across the tested step alone.
    view.setSpinPosition(c.field, c.from);
    const std::array<int, 3> before = fields();
    view.setSpinPosition(c.field, c.set);
    EXPECT_EQ(view.position(c.field), c.shown);
    EXPECT_EQ(view.fieldText(c.field), std::to_string(c.shown));
    for (auto other : {TimeField::Hours, TimeField::Minutes, TimeField::Seconds}) {
        if (other != c.field) {
            EXPECT_EQ(view.position(other), before.at(static_cast<std::size_t>(other)))
                << "no carry into a neighbour";
        }
    }
}

// One step past either end comes round to the other: 24 hours show 0 and -1 shows 23, with 60 and
// 59 playing the same parts for minutes and seconds. 65536 + 11 keeps its low sixteen bits and
// shows 11, the rule that loading follows too.
INSTANTIATE_TEST_SUITE_P(
    FormHandlers, WrapRule,
    ::testing::Values(WrapCase{"hours_up_from_23", TimeField::Hours, 23, 24, 0},
                      WrapCase{"hours_down_from_0", TimeField::Hours, 0, -1, 23},
                      WrapCase{"hours_low_sixteen_bits", TimeField::Hours, 0, 65536 + 11, 11},
                      WrapCase{"minutes_up_from_59", TimeField::Minutes, 59, 60, 0},
                      WrapCase{"minutes_down_from_0", TimeField::Minutes, 0, -1, 59},
                      WrapCase{"seconds_up_from_59", TimeField::Seconds, 59, 60, 0},
                      WrapCase{"seconds_down_from_0", TimeField::Seconds, 0, -1, 59},
                      WrapCase{"in_range_stays", TimeField::Seconds, 0, 42, 42}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(FormHandlersTest, SettingAFieldToItsValueRunsNoHandler)
{
    view.setSpinPosition(TimeField::Minutes, 5);
    // Index 1 is the minutes field. The count is taken after the first change, so the test depends
    // on the difference and not on how many runs came before.
    const int runs = view.changeHandlerRuns[1];
    view.setSpinPosition(TimeField::Minutes, 5);
    EXPECT_EQ(view.changeHandlerRuns[1], runs);
}

// ----- Notification area ---------------------------------------------------------------

TEST_F(FormHandlersTest, RestoreAndMinimizeRunTheirStepsInOrder)
{
    struct Case {
        const char* name;
        bool minimized;
        void (FormHandlers::*handler)();
        std::vector<std::string> steps;
    };
    // No desktop has been reported to these handlers, and they behave as if there were a
    // notification area: minimising also hides the application. unminimizeApplication is part of a
    // restore only when the application really is minimised.
    const Case cases[] = {
        {"restore_minimised",
         true,
         &FormHandlers::Restore,
         {"unminimizeApplication", "showApplication", "showForm"}},
        {"restore_hidden", false, &FormHandlers::Restore, {"showApplication", "showForm"}},
        {"apri",
         true,
         &FormHandlers::Esci1Click,
         {"unminimizeApplication", "showApplication", "showForm"}},
        {"minimise", false, &FormHandlers::Minimize, {"minimizeApplication", "hideApplication"}},
    };
    for (const Case& c : cases) {
        view.windowSteps.clear();
        // The state is put in place directly so that it leaves no trace in windowSteps, which was
        // cleared just before and must contain the steps of this handler and no others.
        view.minimized = c.minimized;
        view.shown = false;
        run(c.handler);
        EXPECT_EQ(view.windowSteps, c.steps) << c.name;
    }
}

// What the desktop offers decides how Start and the minimise command take the window off
// the screen: to the icon, into the window list, or not at all when nothing would bring
// it back.
TEST_F(FormHandlersTest, TheDesktopDecidesHowTheWindowLeavesTheScreen)
{
    using Steps = std::vector<std::string>;
    // One desktop and the steps expected from three separate commands. The lists are compared
    // whole, so an additional or reordered step fails the case.
    struct Case {
        const char* name;
        DesktopReport desktop;
        WayBack wayBack;
        Steps start;
        Steps minimise;
        // The command as a window manager reports it, the window minimised already.
        Steps minimiseMinimised;
    };
    // The notification area wins when both are offered. The window list alone still allows
    // minimising, but without hiding the application, since a hidden one would be missing from the
    // list. With neither, Start arms and leaves the window visible, and a window already minimised
    // by someone else is brought back up.
    const Case cases[] = {
        {"tray_and_window_list",
         {.notificationArea = true, .windowList = true},
         WayBack::NotificationArea,
         {"hideForm"},
         {"minimizeApplication", "hideApplication"},
         {"minimizeApplication", "hideApplication"}},
        {"tray_alone",
         {.notificationArea = true, .windowList = false},
         WayBack::NotificationArea,
         {"hideForm"},
         {"minimizeApplication", "hideApplication"},
         {"minimizeApplication", "hideApplication"}},
        {"window_list_alone",
         {.notificationArea = false, .windowList = true},
         WayBack::WindowList,
         {"minimizeApplication"},
         {"minimizeApplication"},
         {"minimizeApplication"}},
        {"neither",
         {.notificationArea = false, .windowList = false},
         WayBack::None,
         {},
         {},
         {"unminimizeApplication"}},
    };
    for (const Case& c : cases) {
        // Three windows per case, because each command must meet a window that has not left the
        // screen yet. A single one would carry the result of Start into the minimise checks.
        FreshWindow window(clock, settingsPath());
        window.handlers.DesktopChanged(c.desktop);
        EXPECT_EQ(window.handlers.wayBack(), c.wayBack) << c.name;
        // A countdown of five minutes: long enough not to fire, and it makes Timer2 the timer to
        // look for whatever the wall clock says.
        window.view.setChecked(FormControl::RadioButton2, true);
        window.view.setSpinPosition(TimeField::Minutes, 5);
        window.handlers.BitBtn1Click();
        EXPECT_EQ(window.view.windowSteps, c.start) << c.name;
        // Armed whichever way the window went.
        EXPECT_TRUE(window.view.timerEnabled(FormTimer::Timer2)) << c.name;
        EXPECT_FALSE(window.view.isEnabled(FormControl::BitBtn1)) << c.name;

        // Where nothing would bring it back, the window stays on the screen.
        const bool leaves = c.wayBack != WayBack::None;
        FreshWindow minimised(clock, settingsPath());
        minimised.handlers.DesktopChanged(c.desktop);
        minimised.handlers.Minimize();
        EXPECT_EQ(minimised.view.windowSteps, c.minimise) << c.name;
        EXPECT_EQ(minimised.view.minimized, leaves) << c.name;

        FreshWindow reported(clock, settingsPath());
        reported.handlers.DesktopChanged(c.desktop);
        // The window manager has minimised the window on its own and reports it afterwards.
        // Minimize then still has its own steps to run, or has to undo the minimising where
        // nothing could restore the window.
        reported.view.minimized = true;
        reported.handlers.Minimize();
        EXPECT_EQ(reported.view.windowSteps, c.minimiseMinimised) << c.name;
        EXPECT_EQ(reported.view.minimized, leaves) << c.name;
    }
}

// A window hidden to the icon comes back when the icon's notification area is gone for
// good: minimised into the window list, or onto the screen when there is no list. It
// stays armed. A shown or minimised window is left where it is.
TEST_F(FormHandlersTest, AWindowHiddenToAnIconThatIsGoneComesBack)
{
    using Steps = std::vector<std::string>;
    const DesktopReport trayAndList{.notificationArea = true, .windowList = true};
    const DesktopReport trayAlone{.notificationArea = true, .windowList = false};
    const DesktopReport listAlone{.notificationArea = false, .windowList = true};
    const DesktopReport neither{.notificationArea = false, .windowList = false};
    // Two desktop reports with a departure in between. `steps` lists what the second report alone
    // causes; how the window left under the first is not part of it.
    struct Case {
        const char* name;
        DesktopReport before;
        // How the window left the screen: Start, or the minimise command.
        void (FormHandlers::*leave)();
        DesktopReport after;
        Steps steps;
    };
    // The window moves only when it is hidden to the icon and the notification area disappears.
    // Losing the window list while the icon remains changes nothing, and neither does a
    // notification area that turns up while the window is in the list or still on the screen.
    const Case cases[] = {
        {"started_tray_gone",
         trayAndList,
         &FormHandlers::BitBtn1Click,
         listAlone,
         {"showFormMinimized"}},
        {"minimised_tray_gone",
         trayAndList,
         &FormHandlers::Minimize,
         listAlone,
         {"showFormMinimized"}},
        {"started_tray_gone_no_list",
         trayAlone,
         &FormHandlers::BitBtn1Click,
         neither,
         {"showForm"}},
        {"started_list_gone", trayAndList, &FormHandlers::BitBtn1Click, trayAlone, {}},
        {"started_nothing_changed", trayAndList, &FormHandlers::BitBtn1Click, trayAndList, {}},
        {"minimised_into_the_list_tray_comes",
         listAlone,
         &FormHandlers::BitBtn1Click,
         trayAndList,
         {}},
        {"on_screen_with_nothing_tray_comes", neither, &FormHandlers::BitBtn1Click, trayAlone, {}},
    };
    for (const Case& c : cases) {
        FreshWindow window(clock, settingsPath());
        window.handlers.DesktopChanged(c.before);
        window.view.setChecked(FormControl::RadioButton2, true);
        window.view.setSpinPosition(TimeField::Minutes, 5);
        (window.handlers.*c.leave)();
        // Drops the steps of the departure, so that the comparison below sees those of the desktop
        // change alone.
        window.view.windowSteps.clear();
        window.handlers.DesktopChanged(c.after);
        EXPECT_EQ(window.view.windowSteps, c.steps) << c.name;
        EXPECT_EQ(window.handlers.wayBack(), wayBackFor(c.after)) << c.name;
        // A case without steps may still have its window hidden to the icon, as when just the
        // window list went. The reports below would rightly bring such a window back, so the check
        // that nothing more happens applies only to windows that have already returned.
        if (c.steps.empty())
            continue;
        // Once back, a later change moves it no more.
        window.view.windowSteps.clear();
        // Takes everything away and then repeats the second report. A window still marked as
        // hidden would be shown again at the first of these calls.
        window.handlers.DesktopChanged(neither);
        window.handlers.DesktopChanged(c.after);
        EXPECT_EQ(window.view.windowSteps, Steps{}) << c.name;
    }
}

// Follows one window through a full cycle: hidden to the icon, put into the window list when the
// icon goes, restored, hidden to the returned icon and restored once more. The countdown stays
// armed throughout, as no step on the way may touch its timer.
TEST_F(FormHandlersTest, AReturningTrayTakesTheWindowBackToTheIcon)
{
    handlers.DesktopChanged(DesktopReport{.notificationArea = true, .windowList = true});
    selectCountdown();
    run(&FormHandlers::BitBtn1Click);
    handlers.DesktopChanged(DesktopReport{.notificationArea = false, .windowList = true});
    ASSERT_TRUE(view.minimized);
    // Back from the window list, then the notification area returns: the minimise
    // command hides to the icon again, and a restore by the icon shows the window.
    run(&FormHandlers::Restore);
    handlers.DesktopChanged(DesktopReport{.notificationArea = true, .windowList = true});
    view.windowSteps.clear();
    view.minimized = false;
    run(&FormHandlers::Minimize);
    EXPECT_EQ(view.windowSteps,
              (std::vector<std::string>{"minimizeApplication", "hideApplication"}));
    run(&FormHandlers::Esci1Click);
    EXPECT_TRUE(view.shown);
    // Restored, it is no longer hidden: the icon going away leaves it alone.
    view.windowSteps.clear();
    handlers.DesktopChanged(DesktopReport{.notificationArea = false, .windowList = true});
    EXPECT_EQ(view.windowSteps, std::vector<std::string>{});
    EXPECT_TRUE(view.timerEnabled(FormTimer::Timer2));
}

TEST_F(FormHandlersTest, RestoreWhileArmedKeepsTheLockedControlsAndTheCaption)
{
    // A ten-second countdown with one tick, so the caption holds a system time that a restore
    // could overwrite. Opening the window is not a way to cancel: Start stays locked and the timer
    // goes on.
    selectCountdown();
    setFields(0, 0, 10);
    run(&FormHandlers::BitBtn1Click);
    tick();
    const std::string caption = view.caption;
    run(&FormHandlers::Esci1Click);
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.caption, caption);
    EXPECT_FALSE(view.isEnabled(FormControl::BitBtn1));
    EXPECT_TRUE(view.timerEnabled(FormTimer::Timer2));
}

// ----- The warning a minute before the firing -------------------------------------------

// A window whose script of events is logged with the wall-clock time each came at.
class ScriptedTest : public FormHandlersTest {
protected:
    std::vector<std::string> log;

    void record(const std::string& what)
    {
        const TimeOfDay& t = clock.reading.local;
        // The stamp takes nine characters and its terminator for a time of day, so the buffer has
        // room to spare, and snprintf would cut a longer text instead of writing past the end.
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d ", t.hour, t.minute, t.second);
        log.push_back(stamp + what);
    }

    // Warnings and requests go into the log; Start is pressed at `start` with the fields
    // set and "Spegni il PC" selected.
    void startRecording(bool countdown, const std::array<int, 3>& fields, const TimeOfDay& start)
    {
        // Both hooks are in place before Start is pressed, so an event caused by Start itself is
        // logged as well.
        view.notice = [this](const std::string& what) { record(what); };
        onRequest = [this](int action) { record("fire " + std::to_string(action)); };
        view.combo = 0;
        if (countdown)
            selectCountdown();
        // The mode is chosen and the fields filled before the clock is set and Start is run.
        // Nothing is armed yet at this point, so the intermediate states cannot fire.
        setFields(fields[0], fields[1], fields[2]);
        clock.set(start.hour, start.minute, start.second);
        run(&FormHandlers::BitBtn1Click);
    }
};

// A case is a schedule armed at 12:00:00 (or startTime) and a script run against it;
// the log holds every warning shown and withdrawn and every request, each with the
// wall-clock time it came at. Script words:
//   tick N         N ticks of the armed timer, a second of real time apart
//   jump S         the wall clock moves S seconds (the elapsed clock does not)
//   fields H M S   the time fields change (the window reopened in clock mode)
//   combo I        another power action is selected
//   restore        "&Apri" (and the notification's click)
//   icon           the icon's double click
//   windowlist     the window manager's window list brings the minimised window back
struct WarningCase {
    const char* name;
    bool countdown;
    std::array<int, 3> fields;
    TimeOfDay startTime;
    const char* script;
    // Compared whole, including order. At a firing the request comes first and the withdrawal
    // after it, and the withdrawal is logged even when no warning was ever shown.
    std::vector<std::string> log;
};

void PrintTo(const WarningCase& c, std::ostream* os)
{
    *os << c.name;
}

class Warning : public ScriptedTest, public ::testing::WithParamInterface<WarningCase> {
protected:
    // Simulates someone setting the clock. The elapsed time is saved and put back around
    // advanceSeconds, so of the two clocks that call moves, only the wall clock keeps its change.
    void jumpWallClock(int seconds)
    {
        const std::int64_t elapsedMs = clock.reading.elapsedMs;
        // Brings any jump into the range 0 to 86399, as advanceSeconds needs a forward step. An
        // hour back, -3600, becomes 82800 seconds forward, which is the same time of day.
        clock.advanceSeconds((seconds % 86400 + 86400) % 86400);
        clock.reading.elapsedMs = elapsedMs;
    }
};

TEST_P(Warning, ComesOnceAMinuteBeforeItsTargetAndNeverMovesTheFiring)
{
    const WarningCase& c = GetParam();
    startRecording(c.countdown, c.fields, c.startTime);

    std::istringstream script(c.script);
    // The loop ends when no word is left. Numbers are read by the branch of their word, so a wrong
    // count of arguments shows up as an unknown word or as a wrong time in the log.
    for (std::string word; script >> word;) {
        int n = 0;
        if (word == "tick") {
            script >> n;
            for (int i = 0; i < n; ++i)
                tick();
        } else if (word == "jump") {
            script >> n;
            jumpWallClock(n);
        } else if (word == "fields") {
            int h = 0;
            int m = 0;
            script >> h >> m >> n;
            setFields(h, m, n);
        } else if (word == "combo") {
            // Reads straight into the view, which accepts -1 as well. The selection changes
            // without any handler being told, so the handlers must ask for it when they need it.
            script >> view.combo;
        } else if (word == "restore") {
            run(&FormHandlers::Esci1Click);
        } else if (word == "icon") {
            run(&FormHandlers::TrayIcon1Restore);
        } else if (word == "windowlist") {
            run(&FormHandlers::WindowListRestore);
        } else {
            // FAIL returns from the test at once, so a typing mistake in a script is reported as
            // such and not as a puzzling difference in the log.
            FAIL() << "unknown script word " << word;
        }
    }
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(requests.size(), 1U) << "every case ends with the one firing";
}

// These carry the "show title: text" form that the fake view builds, without the time stamp that
// each case puts in front.
const std::string kOff = "show Nocturo: Il PC verrà spento tra un minuto.";
const std::string kRestart = "show Nocturo: Il PC verrà riavviato tra un minuto.";

// The warning comes at the tick that finds 60 s or less left after more than 60 s before. 120 s
// give it at the 60th tick and 61 s at the first, while exactly 60 s give none. A jump from
// 12:00:10 by 560 s skips the exact moment, so it comes at 12:09:31 with 29 s left. Moving the
// target yourself to under a minute ahead gives no warning; moving it away from a warned one
// withdraws that warning and allows a new one.
INSTANTIATE_TEST_SUITE_P(
    FormHandlers, Warning,
    ::testing::Values(
        // Countdown: on the elapsed clock, the tick that finds 60 s left.
        WarningCase{"countdown_of_two_minutes",
                    true,
                    {0, 2, 0},
                    {12, 0, 0},
                    "tick 130",
                    {"12:01:00 " + kOff, "12:02:00 fire 0", "12:02:00 withdraw"}},
        WarningCase{"countdown_of_61_seconds_warns_at_the_first_tick",
                    true,
                    {0, 1, 1},
                    {12, 0, 0},
                    "tick 70",
                    {"12:00:01 " + kOff, "12:01:01 fire 0", "12:01:01 withdraw"}},
        WarningCase{"countdown_of_exactly_60_seconds_has_none",
                    true,
                    {0, 1, 0},
                    {12, 0, 0},
                    "tick 70",
                    {"12:01:00 fire 0", "12:01:00 withdraw"}},
        WarningCase{"countdown_of_30_seconds_has_none",
                    true,
                    {0, 0, 30},
                    {12, 0, 0},
                    "tick 40",
                    {"12:00:30 fire 0", "12:00:30 withdraw"}},
        WarningCase{"countdown_ignores_the_wall_clock_set_back",
                    true,
                    {0, 2, 0},
                    {12, 0, 0},
                    "tick 30 jump -3600 tick 100",
                    {"11:01:00 " + kOff, "11:02:00 fire 0", "11:02:00 withdraw"}},
        WarningCase{"countdown_across_midnight",
                    true,
                    {0, 1, 30},
                    {23, 59, 30},
                    "tick 100",
                    {"00:00:00 " + kOff, "00:01:00 fire 0", "00:01:00 withdraw"}},
        // The text follows the action selected when the warning comes; the firing
        // reads it again.
        WarningCase{"action_chosen_at_warning_time",
                    true,
                    {0, 2, 0},
                    {12, 0, 0},
                    "tick 59 combo 1 tick 1 combo 0 tick 70",
                    {"12:01:00 " + kRestart, "12:02:00 fire 0", "12:02:00 withdraw"}},
        WarningCase{"no_action_selected_restarts",
                    true,
                    {0, 2, 0},
                    {12, 0, 0},
                    "combo -1 tick 130",
                    {"12:01:00 " + kRestart, "12:02:00 fire -1", "12:02:00 withdraw"}},
        // Clock mode: the set time 60 s ahead of the wall clock.
        WarningCase{"clock_mode_across_midnight",
                    false,
                    {0, 0, 30},
                    {23, 59, 0},
                    "tick 100",
                    {"23:59:30 " + kOff, "00:00:30 fire 0", "00:00:30 withdraw"}},
        WarningCase{"clock_mode_61_seconds_ahead",
                    false,
                    {12, 1, 1},
                    {12, 0, 0},
                    "tick 70",
                    {"12:00:01 " + kOff, "12:01:01 fire 0", "12:01:01 withdraw"}},
        WarningCase{"clock_mode_exactly_60_seconds_ahead_has_none",
                    false,
                    {12, 1, 0},
                    {12, 0, 0},
                    "tick 70",
                    {"12:01:00 fire 0", "12:01:00 withdraw"}},
        WarningCase{"clock_mode_target_changed_before_its_warning",
                    false,
                    {12, 5, 0},
                    {12, 0, 0},
                    "tick 100 fields 12 3 0 tick 200",
                    {"12:02:00 " + kOff, "12:03:00 fire 0", "12:03:00 withdraw"}},
        WarningCase{"clock_mode_target_changed_after_its_warning",
                    false,
                    {12, 2, 0},
                    {12, 0, 0},
                    "tick 70 fields 12 4 0 tick 200",
                    {"12:01:00 " + kOff, "12:01:11 withdraw", "12:03:00 " + kOff, "12:04:00 fire 0",
                     "12:04:00 withdraw"}},
        WarningCase{"clock_mode_target_moved_under_a_minute_ahead_is_not_warned",
                    false,
                    {12, 5, 0},
                    {12, 0, 0},
                    "tick 100 fields 12 2 30 tick 100",
                    {"12:02:30 fire 0", "12:02:30 withdraw"}},
        WarningCase{"clock_mode_wall_clock_jumps_into_the_last_minute",
                    false,
                    {12, 10, 0},
                    {12, 0, 0},
                    "tick 10 jump 560 tick 40",
                    {"12:09:31 " + kOff, "12:10:00 fire 0", "12:10:00 withdraw"}},
        WarningCase{"clock_mode_wall_clock_jumps_over_the_target",
                    false,
                    {12, 10, 0},
                    {12, 0, 0},
                    "tick 10 jump 598 tick 5",
                    {"12:10:09 fire 0", "12:10:09 withdraw"}},
        WarningCase{"clock_mode_wall_clock_set_back_after_the_warning",
                    false,
                    {12, 2, 0},
                    {12, 0, 0},
                    "tick 70 jump -3600 tick 3700",
                    {"12:01:00 " + kOff, "11:01:11 withdraw", "12:01:00 " + kOff, "12:02:00 fire 0",
                     "12:02:00 withdraw"}},
        // Shown again from the tray: the warning is taken back, and not shown again.
        WarningCase{
            "restore_withdraws_it",
            true,
            {0, 2, 0},
            {12, 0, 0},
            "tick 65 restore tick 70",
            {"12:01:00 " + kOff, "12:01:05 withdraw", "12:02:00 fire 0", "12:02:00 withdraw"}},
        // Every way back takes it back alike.
        WarningCase{
            "icon_withdraws_it",
            true,
            {0, 2, 0},
            {12, 0, 0},
            "tick 65 icon tick 70",
            {"12:01:00 " + kOff, "12:01:05 withdraw", "12:02:00 fire 0", "12:02:00 withdraw"}},
        WarningCase{
            "window_list_withdraws_it",
            true,
            {0, 2, 0},
            {12, 0, 0},
            "tick 65 windowlist tick 70",
            {"12:01:00 " + kOff, "12:01:05 withdraw", "12:02:00 fire 0", "12:02:00 withdraw"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ----- Sleep while armed -------------------------------------------------------------

// A script of ticks, sleeps and wakes after Start at 12:00:00 with power action 0; the
// log holds the locks handed to the system, the warnings and the requests, each with
// the wall-clock time. Script words:
//   tick N     N ticks of the armed timer, a second of real time apart
//   sleep      the system announces a sleep
//   wake       the system announces the wake
//   asleep S   the computer sleeps S seconds: every clock but the steady one moves on,
//              and no tick comes
//   frozen S   the program stands still S seconds, awake (no sleep shows in the clocks)
struct SleepCase {
    const char* name;
    bool countdown;
    std::array<int, 3> fields;
    const char* script;
    std::vector<std::string> log;
};

void PrintTo(const SleepCase& c, std::ostream* os)
{
    *os << c.name;
}

class Sleep : public ScriptedTest, public ::testing::WithParamInterface<SleepCase> {};

// Start hands over the locks before anything else is logged. From then on the log shows the delay
// lock released at an announced sleep and taken again afterwards, and everything released just
// before the request. After a wake, a firing that would be too close is put off, so the user gets
// a full minute.
TEST_P(Sleep, HoldsOffIdleSleepAndNeverFiresAtOnceOnWaking)
{
    const SleepCase& c = GetParam();
    // Set before Start, since the first locks are handed over during it. The flags are written out
    // one by one, so a log line tells which of the two is held; an empty reason is written as
    // "none".
    onSleepLocks = [this](const SleepLocks& locks) {
        std::string what = "locks";
        what += locks.idleSleep ? " idle" : "";
        what += locks.delaySleep ? " delay" : "";
        what += locks.reason.empty() ? " none" : " (" + locks.reason + ")";
        record(what);
    };
    startRecording(c.countdown, c.fields, TimeOfDay{12, 0, 0});

    std::istringstream script(c.script);
    for (std::string word; script >> word;) {
        int n = 0;
        if (word == "tick") {
            script >> n;
            for (int i = 0; i < n; ++i)
                tick();
        } else if (word == "sleep") {
            run(&FormHandlers::SleepAnnounced);
        } else if (word == "wake") {
            run(&FormHandlers::WakeAnnounced);
        } else if (word == "asleep" || word == "frozen") {
            script >> n;
            // Both words let the same time pass on the wall clock and the elapsed clock. The
            // difference is asleepMs, which grows for "asleep" alone and is what lets the handlers
            // tell a sleeping computer from a stalled program.
            clock.advanceSeconds(n);
            if (word == "asleep")
                clock.reading.asleepMs += std::int64_t{n} * 1000;
        } else {
            FAIL() << "unknown script word " << word;
        }
    }
    // There is no check for exactly one request, because a clock-mode case that sleeps past its
    // set minute ends without any.
    EXPECT_EQ(log, c.log);
}

// The first stands for both locks held, the second for the delay lock released so that an
// announced sleep can go ahead while idle sleep remains held off, the third for nothing held.
const std::string kLocksTaken = "locks idle delay (Spegnimento programmato)";
const std::string kDelayLetGo = "locks idle (Spegnimento programmato)";
const std::string kLocksLetGo = "locks none";

// A wake with over a minute left changes nothing: at 12:03:00 the deadline 12:05:00 stands. At
// 12:04:20 just 40 s are left, so it moves to 12:05:20 and is warned at the next tick. Asleep from
// 12:01:00 to 12:11:00, the tick at 12:11:01 notices and the firing follows at 12:12:01. An
// announcement with no sleep behind it lapses after a minute, at 12:02:01. Clock mode woken at
// 12:05:10 is still in its minute and fires at 12:06:10; woken at 12:07:40 it has missed it.
INSTANTIATE_TEST_SUITE_P(
    FormHandlers, Sleep,
    ::testing::Values(
        // A countdown of five minutes: due at 12:05:00, warned at 12:04:00.
        SleepCase{"countdown_awake_throughout",
                  true,
                  {0, 5, 0},
                  "tick 310",
                  {"12:00:00 " + kLocksTaken, "12:04:00 " + kOff, "12:05:00 " + kLocksLetGo,
                   "12:05:00 fire 0", "12:05:00 withdraw"}},
        // A real sleep shows in the clocks at the first tick after the thaw.
        SleepCase{"countdown_asleep_through_the_deadline",
                  true,
                  {0, 5, 0},
                  "tick 60 sleep asleep 600 tick 2 wake tick 70",
                  {"12:00:00 " + kLocksTaken, "12:01:00 " + kDelayLetGo, "12:11:01 " + kLocksTaken,
                   "12:11:01 " + kOff, "12:12:01 " + kLocksLetGo, "12:12:01 fire 0",
                   "12:12:01 withdraw"}},
        // Where the clocks do not show it, the firing waits for the announced wake.
        SleepCase{"countdown_announced_sleep_unseen_in_the_clocks",
                  true,
                  {0, 5, 0},
                  "tick 270 sleep frozen 40 tick 2 wake tick 70",
                  {"12:00:00 " + kLocksTaken, "12:04:00 " + kOff, "12:04:30 " + kDelayLetGo,
                   "12:05:12 " + kLocksTaken, "12:05:13 " + kOff, "12:06:12 " + kLocksLetGo,
                   "12:06:12 fire 0", "12:06:12 withdraw"}},
        SleepCase{"countdown_wake_seen_in_the_clocks_before_its_announcement",
                  true,
                  {0, 5, 0},
                  "tick 60 sleep asleep 600 tick 1 wake tick 70",
                  {"12:00:00 " + kLocksTaken, "12:01:00 " + kDelayLetGo, "12:11:01 " + kLocksTaken,
                   "12:11:01 " + kOff, "12:12:01 " + kLocksLetGo, "12:12:01 fire 0",
                   "12:12:01 withdraw"}},
        SleepCase{"countdown_sleep_never_announced",
                  true,
                  {0, 5, 0},
                  "tick 60 asleep 600 tick 70",
                  {"12:00:00 " + kLocksTaken, "12:11:01 " + kOff, "12:12:01 " + kLocksLetGo,
                   "12:12:01 fire 0", "12:12:01 withdraw"}},
        SleepCase{"countdown_wake_more_than_a_minute_before_the_deadline",
                  true,
                  {0, 5, 0},
                  "tick 60 sleep asleep 120 wake tick 200",
                  {"12:00:00 " + kLocksTaken, "12:01:00 " + kDelayLetGo, "12:03:00 " + kLocksTaken,
                   "12:04:00 " + kOff, "12:05:00 " + kLocksLetGo, "12:05:00 fire 0",
                   "12:05:00 withdraw"}},
        SleepCase{"countdown_wake_within_the_warnings_minute",
                  true,
                  {0, 5, 0},
                  "tick 60 sleep asleep 200 wake tick 100",
                  {"12:00:00 " + kLocksTaken, "12:01:00 " + kDelayLetGo, "12:04:20 " + kLocksTaken,
                   "12:04:21 " + kOff, "12:05:20 " + kLocksLetGo, "12:05:20 fire 0",
                   "12:05:20 withdraw"}},
        SleepCase{"countdown_sleep_after_the_warning",
                  true,
                  {0, 5, 0},
                  "tick 250 sleep asleep 30 wake tick 100",
                  {"12:00:00 " + kLocksTaken, "12:04:00 " + kOff, "12:04:10 " + kDelayLetGo,
                   "12:04:40 " + kLocksTaken, "12:04:41 " + kOff, "12:05:40 " + kLocksLetGo,
                   "12:05:40 fire 0", "12:05:40 withdraw"}},
        SleepCase{"countdown_announcement_without_a_sleep_across_the_deadline",
                  true,
                  {0, 5, 0},
                  "tick 295 sleep tick 10 wake tick 70",
                  {"12:00:00 " + kLocksTaken, "12:04:00 " + kOff, "12:04:55 " + kDelayLetGo,
                   "12:05:05 " + kLocksTaken, "12:05:06 " + kOff, "12:06:05 " + kLocksLetGo,
                   "12:06:05 fire 0", "12:06:05 withdraw"}},
        SleepCase{"countdown_announced_sleep_that_never_comes_nor_ends",
                  true,
                  {0, 5, 0},
                  "tick 60 sleep tick 300",
                  {"12:00:00 " + kLocksTaken, "12:01:00 " + kDelayLetGo, "12:02:01 " + kLocksTaken,
                   "12:04:00 " + kOff, "12:05:00 " + kLocksLetGo, "12:05:00 fire 0",
                   "12:05:00 withdraw"}},
        // The program held up while awake is no sleep: the countdown fires at once.
        SleepCase{"countdown_held_up_awake",
                  true,
                  {0, 5, 0},
                  "tick 60 frozen 600 tick 1",
                  {"12:00:00 " + kLocksTaken, "12:11:01 " + kLocksLetGo, "12:11:01 fire 0",
                   "12:11:01 withdraw"}},
        // Clock mode, set to 12:05:00.
        SleepCase{"clock_mode_wake_in_the_set_minute",
                  false,
                  {12, 5, 0},
                  "tick 60 sleep asleep 250 wake tick 100",
                  {"12:00:00 " + kLocksTaken, "12:01:00 " + kDelayLetGo, "12:05:10 " + kLocksTaken,
                   "12:05:11 " + kOff, "12:06:10 " + kLocksLetGo, "12:06:10 fire 0",
                   "12:06:10 withdraw"}},
        SleepCase{"clock_mode_wake_within_the_warnings_minute",
                  false,
                  {12, 5, 0},
                  "tick 60 sleep asleep 200 wake tick 100",
                  {"12:00:00 " + kLocksTaken, "12:01:00 " + kDelayLetGo, "12:04:20 " + kLocksTaken,
                   "12:04:21 " + kOff, "12:05:20 " + kLocksLetGo, "12:05:20 fire 0",
                   "12:05:20 withdraw"}},
        SleepCase{"clock_mode_sleep_never_announced_wakes_in_the_set_minute",
                  false,
                  {12, 5, 0},
                  "tick 60 asleep 250 tick 100",
                  {"12:00:00 " + kLocksTaken, "12:05:11 " + kOff, "12:06:11 " + kLocksLetGo,
                   "12:06:11 fire 0", "12:06:11 withdraw"}},
        SleepCase{
            "clock_mode_set_second_slept_through_waits_for_the_next_day",
            false,
            {12, 5, 0},
            "tick 60 sleep asleep 400 wake tick 100",
            {"12:00:00 " + kLocksTaken, "12:01:00 " + kDelayLetGo, "12:07:40 " + kLocksTaken}},
        SleepCase{"clock_mode_announcement_without_a_sleep_across_the_set_minute",
                  false,
                  {12, 5, 0},
                  "tick 295 sleep tick 50 wake tick 70",
                  {"12:00:00 " + kLocksTaken, "12:04:00 " + kOff, "12:04:55 " + kDelayLetGo,
                   "12:05:45 " + kLocksTaken, "12:05:46 " + kOff, "12:06:45 " + kLocksLetGo,
                   "12:06:45 fire 0", "12:06:45 withdraw"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Covers the edges of the schedule's life. Announcements before Start hand over no locks, Start
// hands over one set with a reason that names the selected action, and closing hands over no empty
// set to release them.
TEST_F(FormHandlersTest, NothingIsHeldBeforeStartAndAnnouncementsThenChangeNothing)
{
    std::vector<SleepLocks> handed;
    onSleepLocks = [&](const SleepLocks& locks) { handed.push_back(locks); };
    selectCountdown();
    setFields(0, 0, 30);
    run(&FormHandlers::SleepAnnounced);
    run(&FormHandlers::WakeAnnounced);
    EXPECT_TRUE(handed.empty());
    view.combo = 1;
    run(&FormHandlers::BitBtn1Click);
    ASSERT_EQ(handed.size(), 1U);
    EXPECT_EQ(handed[0],
              (SleepLocks{.idleSleep = true, .delaySleep = true, .reason = "Riavvio programmato"}));
    // Closing the program ends the schedule; what is held goes with the program.
    run(&FormHandlers::Esci2Click);
    EXPECT_EQ(handed.size(), 1U);
}

TEST_F(FormHandlersTest, ChiudiClosesWithoutARequest)
{
    // The countdown is armed with 0:0:0, so it would fire at the next tick. Closing comes first,
    // and it must not be taken for a firing.
    selectCountdown();
    run(&FormHandlers::BitBtn1Click);
    run(&FormHandlers::Esci2Click);
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(requests.empty());
}

// ----- The system's answers: at Start, whether it would take the request; at the firing,
// what became of it ------------------------------------------------------------------------

// A 2 s countdown started with one power action selected, maybe fired with another;
// nullopt: the system has not answered (yet).
struct AnswerCase {
    const char* name;
    int actionAtStart;
    std::optional<PowerAnswer> atStart;
    int actionAtFiring;
    std::optional<PowerAnswer> atFiring;
    std::optional<std::string> startBox;
    std::optional<std::string> firingBox;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class Answers : public FormHandlersTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, OnlyARefusalReachesTheUserAndTheFiredProgramStaysFired)
{
    const AnswerCase& c = GetParam();
    view.combo = c.actionAtStart;
    selectCountdown();
    // Two seconds leave one tick between Start and the firing, so the test can change the action
    // while armed and see that nothing has been requested yet.
    setFields(0, 0, 2);
    run(&FormHandlers::BitBtn1Click);
    EXPECT_EQ(checks, std::vector<int>{c.actionAtStart}) << "Start asks about its action";
    ASSERT_EQ(checkAnswers.size(), 1U);
    // Without an answer the callback stays stored and uncalled, and the schedule has to run on
    // regardless: the answer at Start informs and does not decide.
    if (c.atStart)
        checkAnswers[0](*c.atStart);
    EXPECT_EQ(view.warnings,
              c.startBox ? std::vector<std::string>{*c.startBox} : std::vector<std::string>{})
        << "with the warning icon";
    EXPECT_TRUE(view.errors.empty()) << "nothing has failed yet";
    EXPECT_FALSE(view.shown) << "a refusal foreseen leaves the window where Start put it";
    EXPECT_TRUE(view.timerEnabled(FormTimer::Timer2)) << "armed all the same";
    // Emptied so that the check after the firing shows whether the firing itself has added a
    // warning.
    view.warnings.clear();

    view.combo = c.actionAtFiring;
    tick();
    ASSERT_TRUE(requests.empty());
    tick();
    ASSERT_EQ(requests, std::vector<int>{c.actionAtFiring});
    // A copy of the steps so far. The window left the screen at Start, and the comparison further
    // down must look just at the steps that the failed request adds.
    const std::vector<std::string> stepsBefore = view.windowSteps;
    if (c.atFiring)
        requestAnswers.at(0)(*c.atFiring);
    // Two more seconds after the firing. Its timer is off, so these ticks run no handler; were it
    // still on, a second request would appear in the count below.
    tick();
    tick();

    EXPECT_EQ(requests.size(), 1U) << "never a second request";
    EXPECT_EQ(view.errors,
              c.firingBox ? std::vector<std::string>{*c.firingBox} : std::vector<std::string>{});
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_EQ(view.shown, c.firingBox.has_value())
        << "only a failed request brings the window back";
    if (c.firingBox) {
        // No unminimizeApplication here: Start hid the form without minimising the application, so
        // a restore has nothing to undo.
        const std::vector<std::string> apri{"showApplication", "showForm"};
        EXPECT_EQ(std::vector<std::string>(view.windowSteps.begin() +
                                               static_cast<std::ptrdiff_t>(stepsBefore.size()),
                                           view.windowSteps.end()),
                  apri)
            << "as \"&Apri\" brings it back";
    }
    EXPECT_EQ(view.caption, "Shutdown");
    // A refused request does not reset the window. Caption, locked controls and stopped timer stay
    // as the firing left them, and the user gets the reason and the window back, not a new
    // schedule.
    EXPECT_FALSE(view.isEnabled(FormControl::BitBtn1));
    EXPECT_FALSE(view.isEnabled(FormControl::UpDown1));
    EXPECT_FALSE(view.timerEnabled(FormTimer::Timer2));
}

// The warnings end in an open bracket, so a case appends the reason and ")."; the failure texts
// end in a colon and a space and take the reason and a full stop. An error text that already ends
// in a full stop gets no second one.
const std::string kWarnOff = "Attenzione: il sistema potrebbe rifiutare lo spegnimento del PC (";
const std::string kWarnRestart = "Attenzione: il sistema potrebbe rifiutare il riavvio del PC (";
const std::string kFailedOff = "Lo spegnimento del PC non è riuscito: ";
const std::string kFailedRestart = "Il riavvio del PC non è riuscito: ";
const std::string kSilentLogind = "il gestore degli accessi (systemd-logind) non risponde";

// Fixed refusals are given in the program's words, a free error text in the system's. A lock shows
// the other program's name and its reason, or the name alone when the reason is empty. Action -1
// uses the wording for a restart, in line with what a firing without a selection does.
INSTANTIATE_TEST_SUITE_P(
    FormHandlers, Answers,
    ::testing::Values(
        AnswerCase{"accepted_changes_nothing", 0, PowerAnswer::accepted(), 0,
                   PowerAnswer::accepted(), std::nullopt, std::nullopt},
        AnswerCase{"no_answer_yet_changes_nothing", 0, std::nullopt, 1, std::nullopt, std::nullopt,
                   std::nullopt},
        AnswerCase{"challenge", 0, PowerAnswer::refused(PowerRefusal::NeedsAdministrator), 0,
                   PowerAnswer::accepted(), kWarnOff + "serve la password di un amministratore).",
                   std::nullopt},
        AnswerCase{"no_for_a_restart", 1, PowerAnswer::refused(PowerRefusal::NotPermitted), 1,
                   PowerAnswer::accepted(), kWarnRestart + "non è consentito a questo utente).",
                   std::nullopt},
        AnswerCase{"lock_of_another_program", 0,
                   PowerAnswer::blockedBy("Aggiornamenti", "Installazione in corso"), 0,
                   PowerAnswer::accepted(), kWarnOff + "Aggiornamenti: Installazione in corso).",
                   std::nullopt},
        AnswerCase{"lock_without_a_reason", 0, PowerAnswer::blockedBy("backup", ""), 0,
                   PowerAnswer::accepted(), kWarnOff + "backup).", std::nullopt},
        AnswerCase{"another_user", 1, PowerAnswer::refused(PowerRefusal::OtherUserLoggedIn), 1,
                   PowerAnswer::accepted(), kWarnRestart + "un altro utente è collegato).",
                   std::nullopt},
        AnswerCase{"login_manager_silent", 0, PowerAnswer::noAnswer(), 0, PowerAnswer::accepted(),
                   kWarnOff + kSilentLogind + ").", std::nullopt},
        AnswerCase{
            "no_privilege_no_entry_selected", -1,
            PowerAnswer::refused(PowerRefusal::NoShutdownPrivilege), -1, PowerAnswer::accepted(),
            kWarnRestart + "questo account non ha il privilegio di spegnere il PC).", std::nullopt},
        AnswerCase{"error_in_the_systems_words", 0, PowerAnswer::refusedWith("Access denied"), 0,
                   PowerAnswer::accepted(), kWarnOff + "Access denied).", std::nullopt},
        AnswerCase{"request_refused", 0, PowerAnswer::accepted(), 0,
                   PowerAnswer::refusedWith("Access denied"), std::nullopt,
                   kFailedOff + "Access denied."},
        AnswerCase{"words_ending_in_a_full_stop_keep_one", 1, PowerAnswer::accepted(), 1,
                   PowerAnswer::refusedWith("Operation already in progress."), std::nullopt,
                   kFailedRestart + "Operation already in progress."},
        AnswerCase{"request_unanswered", -1, PowerAnswer::accepted(), -1, PowerAnswer::noAnswer(),
                   std::nullopt, kFailedRestart + kSilentLogind + "."},
        AnswerCase{"both_refused", 0, PowerAnswer::refused(PowerRefusal::NeedsAdministrator), 0,
                   PowerAnswer::refusedWith("Interactive authentication required."),
                   kWarnOff + "serve la password di un amministratore).",
                   kFailedOff + "Interactive authentication required."},
        // Each text names the action that was asked about: Start's, then the firing's.
        AnswerCase{"action_changed_after_start", 0,
                   PowerAnswer::refused(PowerRefusal::NeedsAdministrator), 1,
                   PowerAnswer::refusedWith("Access denied"),
                   kWarnOff + "serve la password di un amministratore).",
                   kFailedRestart + "Access denied."}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The countdown is 0:0:0, so a single tick fires it while Start's question is still open. Once the
// request is out, a forecast about it has no more use, and a late refusal is dropped.
TEST_F(FormHandlersTest, StartsAnswerThatComesAfterTheFiringIsNotShown)
{
    selectCountdown();
    run(&FormHandlers::BitBtn1Click);
    tick();
    ASSERT_EQ(requests.size(), 1U);
    checkAnswers.at(0)(PowerAnswer::noAnswer());
    EXPECT_TRUE(view.warnings.empty()) << "the firing answers for itself";
}

// Two Starts leave two open questions. The answer to the first belongs to a Start that has been
// replaced and is ignored, although it is a refusal; the second is shown. Only the order of the
// Starts matters, not which answer arrives first.
TEST_F(FormHandlersTest, OnlyTheLastStartsAnswerCounts)
{
    load("[Settings]\nCountdown=1\nAutoCountdown=1\nHH=1\n");
    view.combo = 0;
    run(&FormHandlers::BitBtn1Click);
    run(&FormHandlers::Timer3Timer);
    ASSERT_EQ(checks, (std::vector<int>{0, 0})) << "the click and the auto-start both ask";
    checkAnswers.at(0)(PowerAnswer::refused(PowerRefusal::NotPermitted));
    EXPECT_TRUE(view.warnings.empty());
    checkAnswers.at(1)(PowerAnswer::refused(PowerRefusal::NotPermitted));
    EXPECT_EQ(view.warnings,
              std::vector<std::string>{kWarnOff + "non è consentito a questo utente)."});
}

// Starts one after the other, each answered before the next: by a click on Start or by
// the auto-start, with the power action selected at that moment.
enum class StartBy { Click, AutoStart };

struct StartAndAnswer {
    StartBy by;
    int action;
    PowerAnswer answer;
};

struct StartWarningCase {
    const char* name;
    std::vector<StartAndAnswer> starts;
    std::vector<std::string> warnings;
};

void PrintTo(const StartWarningCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartWarnings : public FormHandlersTest,
                      public ::testing::WithParamInterface<StartWarningCase> {};

TEST_P(StartWarnings, AreShownOncePerStart)
{
    const StartWarningCase& c = GetParam();
    // A countdown of an hour with no ticks in this test, so nothing fires in between and every
    // answer reaches a schedule that is still waiting.
    load("[Settings]\nCountdown=1\nAutoCountdown=1\nHH=1\n");
    for (const StartAndAnswer& start : c.starts) {
        view.combo = start.action;
        // Both branches are pointers to member functions of the same type, which lets the
        // conditional pick one for run(). The auto-start's handler is called directly, whether or
        // not its timer is on.
        run(start.by == StartBy::Click ? &FormHandlers::BitBtn1Click : &FormHandlers::Timer3Timer);
        // Takes the newest question, the one this Start has just asked, and answers it before the
        // next Start. That keeps the rule about outdated answers out of this test.
        checkAnswers.back()(start.answer);
    }
    EXPECT_EQ(view.warnings, c.warnings);
}

const PowerAnswer kNotPermitted = PowerAnswer::refused(PowerRefusal::NotPermitted);
const std::string kWarnOffNotPermitted = kWarnOff + "non è consentito a questo utente).";
const std::string kWarnRestartNotPermitted = kWarnRestart + "non è consentito a questo utente).";

// The same words are held back just when the auto-start follows a click whose warning said them.
// Click, auto-start and click again gives two boxes, not three. Another action changes the words,
// so the auto-start's warning is shown then, and a new click warns again even with the same text.
INSTANTIATE_TEST_SUITE_P(
    FormHandlers, StartWarnings,
    ::testing::Values(
        // The user has read the click's warning; the auto-start a moment later is the same
        // Start.
        StartWarningCase{
            "click_and_auto_start_together_once",
            {{StartBy::Click, 0, kNotPermitted}, {StartBy::AutoStart, 0, kNotPermitted}},
            {kWarnOffNotPermitted}},
        StartWarningCase{
            "click_and_auto_start_other_words",
            {{StartBy::Click, 0, kNotPermitted}, {StartBy::AutoStart, 1, kNotPermitted}},
            {kWarnOffNotPermitted, kWarnRestartNotPermitted}},
        StartWarningCase{
            "auto_start_alone", {{StartBy::AutoStart, 0, kNotPermitted}}, {kWarnOffNotPermitted}},
        StartWarningCase{"a_later_start_warns_again",
                         {{StartBy::Click, 0, kNotPermitted}, {StartBy::Click, 0, kNotPermitted}},
                         {kWarnOffNotPermitted, kWarnOffNotPermitted}},
        StartWarningCase{"a_later_start_after_a_yes_warns_again",
                         {{StartBy::Click, 0, kNotPermitted},
                          {StartBy::Click, 0, PowerAnswer::accepted()},
                          {StartBy::Click, 0, kNotPermitted}},
                         {kWarnOffNotPermitted, kWarnOffNotPermitted}},
        StartWarningCase{"a_start_after_the_pair_warns_again",
                         {{StartBy::Click, 0, kNotPermitted},
                          {StartBy::AutoStart, 0, kNotPermitted},
                          {StartBy::Click, 0, kNotPermitted}},
                         {kWarnOffNotPermitted, kWarnOffNotPermitted}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(FormHandlersTest, AnswersAfterTheWindowIsGoneAreDropped)
{
    // The callbacks and the view are declared outside the inner block and so outlive the handlers,
    // as answers from the system may outlive a window.
    std::vector<PowerAnswered> pending;
    FakeFormView other;
    {
        // Serves both services, so the question at Start and the request at the firing end up in
        // one list, unanswered.
        const auto keep = [&pending](int, PowerAnswered answered) {
            pending.push_back(std::move(answered));
        };
        FormHandlers gone(other, FormServices{.clock = &clock,
                                              .requestShutdown = keep,
                                              .checkShutdown = keep,
                                              .settingsPath = settingsPath(),
                                              .settingsLoadPath = {},
                                              .files = &nocturo::platform::fileSystem(),
                                              .holdSleepLocks = {}});
        other.handlers = &gone;
        other.setChecked(FormControl::RadioButton2, true);
        gone.BitBtn1Click();
        // The fields are 0:0:0, so one second and one timer call are enough to fire. With the
        // question from Start that makes the two callbacks expected below.
        clock.advanceSeconds(1);
        gone.Timer2Timer();
    }
    ASSERT_EQ(pending.size(), 2U);
    // The handlers have been destroyed by now, so each callback has to notice that by itself and
    // return without using them. `other` still exists and would record a box if one were shown.
    for (const auto& answered : pending)
        answered(PowerAnswer::noAnswer());
    EXPECT_TRUE(other.errors.empty());
    EXPECT_TRUE(other.warnings.empty());
}

} // namespace
