/*
 * Starts the main window for a test and keeps what it does where the test can see it. services()
 * gives the window a pointer to the fixture's clock and callbacks that capture the fixture:
 * shutdown requests and error texts land in its lists, and the tray factory leaves a raw pointer
 * in tray. The fixture must therefore outlive each window made from it. Settings content and
 * windowList have to be set before start() if the window is to find them as it starts.
 */
#pragma once
// A main window with fakes in place of the clock, the shutdown request, the tray
// icon and the error box, and its settings file in a fresh temporary directory.

#include "application.h"
#include "platform.h"
#include "unit1.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class FakeClock : public nocturo::Clock {
public:
    nocturo::ClockReading reading{{12, 0, 0}, 1'000'000};
    [[nodiscard]] nocturo::ClockReading now() const override { return reading; }

    // Moves only the local time; elapsedMs stays, as when somebody changes the system's clock. Use
    // advance() to let time pass.
    void set(int hour, int minute, int second) { reading.local = {hour, minute, second}; }
    void advance(std::int64_t ms)
    {
        reading.elapsedMs += ms;
        // The local time wraps at midnight: 23:59:59 advanced by 2000 gives (86399 + 2) % 86400 =
        // 1, so 00:00:01. Only whole seconds of each call reach it: two calls with 500 add 1000 to
        // elapsedMs but leave the local time alone.
        int total = (reading.local.hour * 3600 + reading.local.minute * 60 + reading.local.second +
                     static_cast<int>(ms / 1000)) %
                    86400;
        reading.local = {total / 3600, total / 60 % 60, total % 60};
    }
};

class FakeTrayIcon : public TrayIcon {
public:
    explicit FakeTrayIcon(bool available) : available_(available) {}
    void add(const QIcon& picture, QMenu* givenMenu) override
    {
        added = available_ && !picture.isNull();
        shown = picture;
        menu = givenMenu;
    }
    [[nodiscard]] Presence presence() const override
    {
        return available_ ? Presence::Present : Presence::Absent;
    }
    bool added = false;
    QIcon shown;
    QMenu* menu = nullptr;
    QStringList balloons; // "title|text" of each balloon shown
    int balloonsHidden = 0;

    void showBalloon(const QString& title, const QString& text) override
    {
        balloons << title + u'|' + text;
    }
    void hideBalloon() override { ++balloonsHidden; }

    void doubleClick() { emit restoreRequested(); }
    void requestMenu() { emit menuRequested(); }
    void clickBalloon() { emit balloonClicked(); }
    // A notification area appears, or is gone for good.
    void setAvailable(bool available)
    {
        // The new state is stored before the signal goes out, so a slot that asks presence() gets
        // the new answer.
        available_ = available;
        emit presenceChanged();
    }

private:
    bool available_;
};

class FakeWindowList : public WindowList {
public:
    explicit FakeWindowList(bool lists) : lists_(lists) {}
    [[nodiscard]] bool listsWindows() const override { return lists_; }

private:
    bool lists_;
};

struct FormFixture {
    QTemporaryDir dir;
    FakeClock clock;
    std::vector<int> shutdownRequests;
    QStringList errors;
    QStringList warnings;
    bool trayAvailable = true;
    bool windowList = false;
    // Not owned: the window side holds the icon, so this pointer dangles once that icon is
    // destroyed. It is null until makeTrayIcon has run.
    FakeTrayIcon* tray = nullptr;

    FormFixture()
    {
        setErrorDisplay([this](const QString& text, BoxIcon icon) {
            (icon == BoxIcon::Warning ? warnings : errors) << text;
        });
    }
    // The display function captures this fixture, so it has to be replaced before the fixture is
    // gone. For the same reason the fixture cannot be copied.
    ~FormFixture() { setErrorDisplay(messageBoxErrorDisplay); }
    FormFixture(const FormFixture&) = delete;
    FormFixture& operator=(const FormFixture&) = delete;

    [[nodiscard]] QString settingsPath() const
    {
        return dir.filePath(QStringLiteral("nocturo.INI"));
    }

    WindowServices services()
    {
        WindowServices result;
        result.clock = &clock;
        result.requestShutdown = [this](int action, const nocturo::PowerAnswered&) {
            shutdownRequests.push_back(action);
        };
        result.makeTrayIcon = [this]() -> std::unique_ptr<TrayIcon> {
            // trayAvailable is read only at this moment. To change the tray under a running
            // window, call tray->setAvailable().
            auto icon = std::make_unique<FakeTrayIcon>(trayAvailable);
            tray = icon.get();
            return icon;
        };
        result.makeWindowList = [this]() -> std::unique_ptr<WindowList> {
            return std::make_unique<FakeWindowList>(windowList);
        };
        result.settingsPath = settingsPath().toStdString();
        result.files = &nocturo::platform::fileSystem();
        return result;
    }

    // The window as start-up makes it: composed, settings loaded, shown.
    std::unique_ptr<TForm1> start()
    {
        return std::unique_ptr<TForm1>(createMainWindow(services()));
    }

    void writeSettings(const QByteArray& content) const;
    [[nodiscard]] QByteArray readSettings() const;
};

// Base of the test classes that want a fresh fixture and its shown window for each
// test function: call startShownForm() from init() and stopForm() from cleanup().
class ShownFormTest : public QObject {
protected:
    std::unique_ptr<FormFixture> fixture;
    std::unique_ptr<TForm1> form;

    [[nodiscard]] bool startShownForm()
    {
        fixture = std::make_unique<FormFixture>();
        form = fixture->start();
        return form && QTest::qWaitForWindowExposed(form.get());
    }
    void stopForm()
    {
        // The window goes first because it holds a pointer to the fixture's clock and callbacks
        // into the fixture.
        form.reset();
        fixture.reset();
    }
};
