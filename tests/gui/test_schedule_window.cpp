// Start, the once-a-second ticks, the firing and the auto-start, driven through the
// real window with a fake clock and a recording shutdown request.

#include "form_fixture.h"
#include "gui_test_main.h"
#include "platform.h"
#include "time_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QTimer>
#include <QToolButton>

// Drives the window's schedule from the Start click to the shutdown request. init() makes a new
// shown form for each test; a test sets the fields and the fake clock, clicks BitBtn1, then moves
// the clock and calls a timer's slot itself. Results are read from the widgets, from the globals
// TargetSeconds and RemainingSeconds, and from the fixture's shutdownRequests. Only the last test
// waits for real timers.
class ScheduleWindowTest : public ShownFormTest {
    Q_OBJECT

    void setFields(int hours, int minutes, int seconds)
    {
        form->UpDown1->setPosition(hours);
        form->UpDown2->setPosition(minutes);
        form->UpDown3->setPosition(seconds);
    }
    QString fields() const
    {
        return form->Edit1->text() + ":" + form->Edit2->text() + ":" + form->Edit3->text();
    }
    // The clock moves first because the slot works out its result from the time it finds there.
    // Any timer but Timer1 ends in Timer2Timer, so Timer3's slot has to be called directly.
    void tickAfter(QTimer* timer, std::int64_t ms)
    {
        fixture->clock.advance(ms);
        if (timer == form->Timer1)
            form->Timer1Timer(timer);
        else
            form->Timer2Timer(timer);
    }
    // Going through timeText instead of a literal keeps the expected caption right in whatever
    // regional format the test runs.
    static QString captionAt(int hour, int minute, int second)
    {
        return QStringLiteral("System Time: ") + timeText(QTime(hour, minute, second));
    }

private slots:
    void init() { QVERIFY(startShownForm()); }
    void cleanup() { stopForm(); }

    void startLocksTheModeAndHidesTheWindow_data()
    {
        QTest::addColumn<bool>("countdown");
        QTest::newRow("clock mode") << false;
        QTest::newRow("countdown mode") << true;
    }
    void startLocksTheModeAndHidesTheWindow()
    {
        QFETCH(bool, countdown);
        if (countdown)
            QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        setFields(0, 30, 0);
        // Ten seconds before midnight, so the target passes the end of the day. Both modes expect
        // the same sums: 30 minutes are 1800 s, 23:59:50 is 86390 s, and the target stays 88190,
        // not wrapped at 86400.
        fixture->clock.set(23, 59, 50);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QCOMPARE(form->Timer1->isActive(), !countdown);
        QCOMPARE(form->Timer2->isActive(), countdown);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->BitBtn1->isEnabled());
        QVERIFY(!form->RadioButton1->isEnabled());
        QVERIFY(!form->RadioButton2->isEnabled());
        // Clock mode leaves the fields open because it still reads them while armed; a countdown
        // writes its time left into them and locks them.
        for (auto* upDown : {form->UpDown1, form->UpDown2, form->UpDown3})
            QCOMPARE(upDown->isEnabled(), !countdown);
        QVERIFY(form->ComboBox1->isEnabled());
        QVERIFY(form->CheckBox1->isEnabled());
        QVERIFY(form->SpeedButton1->isEnabled());
        // The start itself leaves the caption alone; only a tick puts the time there.
        QCOMPARE(form->caption(), QStringLiteral("Nocturo rel. 1.3"));
        QCOMPARE(TargetSeconds, 1800 + 86390);
        QCOMPARE(RemainingSeconds, 1800);
    }

    // From 23:59:58 the three seconds end at 0:00:01. The second tick reads 0:00:00 and must still
    // show one second left, not a day's difference. Comparing the whole request list at the end
    // also rules out a second request.
    void countdownShowsTimeLeftAcrossMidnightAndFiresOnce()
    {
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        setFields(0, 0, 3);
        fixture->clock.set(23, 59, 58);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        tickAfter(form->Timer2, 1000);
        QCOMPARE(fields(), QStringLiteral("0:0:2"));
        QCOMPARE(form->caption(), captionAt(23, 59, 59));
        tickAfter(form->Timer2, 1000);
        QCOMPARE(fields(), QStringLiteral("0:0:1"));
        QCOMPARE(form->caption(), captionAt(0, 0, 0));
        QVERIFY(fixture->shutdownRequests.empty());
        tickAfter(form->Timer2, 1000);
        QCOMPARE(fields(), QStringLiteral("0:0:0"));
        QCOMPARE(form->caption(), QStringLiteral("Shutdown"));
        QVERIFY(!form->Timer2->isActive());
        QCOMPARE(fixture->shutdownRequests, std::vector<int>{0});
    }

    void clockModeTakesFieldsChangedWhileArmed()
    {
        setFields(20, 0, 0);
        fixture->clock.set(10, 0, 0);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QVERIFY(form->UpDown1->isEnabled());
        form->UpDown1->setPosition(10);
        // It is now 10:00:01, one second past the new 10:00:00, and it fires: a tick need not hit
        // the exact second. The 20:00:00 set before the click no longer counts.
        tickAfter(form->Timer1, 1000);
        QCOMPARE(fixture->shutdownRequests.size(), 1u);
    }

    void autoStartRunsStartOnceAndAClickOnTheBoxCancelsIt()
    {
        QVERIFY(!form->Timer3->isActive());
        form->CheckBox1->setChecked(true); // the user ticks it: no auto-start
        QVERIFY(!form->Timer3->isActive());

        // The settings are read when a window is created, so the file has to be there before
        // start().
        fixture->writeSettings("[Settings]\nAutoCountdown=1\nCountdown=1\nss=5\n");
        auto autoStarted = fixture->start();
        QVERIFY(autoStarted->Timer3->isActive());
        autoStarted->Timer3Timer(autoStarted->Timer3);
        QVERIFY(!autoStarted->Timer3->isActive());
        QVERIFY(autoStarted->Timer2->isActive());
        QVERIFY(!autoStarted->isVisible());

        auto cancelled = fixture->start();
        QVERIFY(cancelled->Timer3->isActive());
        QTest::mouseClick(cancelled->CheckBox1, Qt::LeftButton);
        QVERIFY(!cancelled->Timer3->isActive());
        // This click ticks the box again, yet the auto-start stays cancelled for this window.
        QTest::mouseClick(cancelled->CheckBox1, Qt::LeftButton);
        QVERIFY(!cancelled->Timer3->isActive());
    }

    // Start at T with one minute aims at T+60, and two ticks leave 58 shown. The clock then goes
    // to T+3 without a tick, so the auto-start reads the stale 58 and aims at T+61. Hence nothing
    // fires at T+60 and the request comes one second later.
    void manualStartDuringAPendingAutoStartIsRunAgainByIt()
    {
        fixture->writeSettings("[Settings]\nAutoCountdown=1\nCountdown=1\nmm=1\n");
        form = fixture->start();
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QVERIFY(form->Timer3->isActive());
        tickAfter(form->Timer2, 1000);
        tickAfter(form->Timer2, 1000);
        QCOMPARE(fields(), QStringLiteral("0:0:58"));
        fixture->clock.advance(1000);
        form->Timer3Timer(form->Timer3);
        QVERIFY(!form->Timer3->isActive());
        QCOMPARE(RemainingSeconds, 58);
        // Re-armed from the time left shown: never earlier than the first target.
        tickAfter(form->Timer2, 57'000);
        QVERIFY(fixture->shutdownRequests.empty());
        tickAfter(form->Timer2, 1000);
        QCOMPARE(fixture->shutdownRequests.size(), 1u);
    }

    void realTimersFireAOneSecondCountdown()
    {
        const auto clock = nocturo::platform::systemClock();
        auto services = fixture->services();
        // Only the clock is replaced; the shutdown request still goes to the fixture's recorder.
        // The clock is declared before the window, so it is destroyed after it.
        services.clock = clock.get();
        std::unique_ptr<TForm1> real(createMainWindow(services));
        QTest::mouseClick(real->RadioButton2, Qt::LeftButton);
        real->UpDown3->setPosition(1);
        QTest::mouseClick(real->BitBtn1, Qt::LeftButton);
        // The wait runs the event loop, which the real timer needs to fire. The 5000 ms are an
        // upper limit, not a delay.
        QTRY_COMPARE_WITH_TIMEOUT(fixture->shutdownRequests.size(), 1u, 5000);
        QCOMPARE(real->caption(), QStringLiteral("Shutdown"));
    }
};

NOCTURO_GUI_TEST_MAIN(ScheduleWindowTest)
#include "test_schedule_window.moc"
