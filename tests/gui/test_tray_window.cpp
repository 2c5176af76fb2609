// The notification-area icon and its menu, with a tray icon the test drives.

#include "form_fixture.h"
#include "gui_test_main.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QImageReader>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

class TrayWindowTest : public ShownFormTest {
    Q_OBJECT

    void hideByStart()
    {
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        form->UpDown2->setPosition(5);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }

private slots:
    void init() { QVERIFY(startShownForm()); }
    void cleanup() { stopForm(); }

    void noNotificationAreaEndsTheStartWithTheReadError()
    {
        FormFixture noTray;
        noTray.trayAvailable = false;
        Form1 = nullptr;
        auto failed = noTray.start();
        QVERIFY(!failed);
        QCOMPARE(Form1, nullptr);
        QCOMPARE(noTray.errors,
                 QStringList{"Error reading TrayIcon1.Visible: Cannot Create System Shell "
                             "Notification Icon."});
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY(
                !(qobject_cast<TForm1*>(window) && window->isVisible() && window != form.get()));
    }

    // No notification area, but a window manager that lists windows: the program starts,
    // and minimises where it would hide; a tray that comes takes over; one that goes for
    // good sends the hidden window back into the list, armed.
    void windowListIsTheWayBackWithoutANotificationArea()
    {
        FormFixture desktop;
        desktop.trayAvailable = false;
        desktop.windowList = true;
        std::unique_ptr<TForm1> listed(desktop.start());
        QVERIFY(listed);
        QVERIFY(desktop.errors.isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(listed.get()));
        QTest::mouseClick(listed->RadioButton2, Qt::LeftButton);
        listed->UpDown2->setPosition(5);
        QTest::mouseClick(listed->BitBtn1, Qt::LeftButton);
        QVERIFY(listed->Timer2->isActive());
        QTRY_VERIFY(listed->isMinimized());
        QVERIFY(listed->isVisible());

        listed->showNormal();
        QTRY_VERIFY(!listed->isMinimized());
        desktop.tray->setAvailable(true);
        listed->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!listed->isVisible());

        desktop.tray->setAvailable(false);
        QTRY_VERIFY(listed->isVisible());
        QTRY_VERIFY(listed->isMinimized());
        QVERIFY(listed->Timer2->isActive());
        QVERIFY(!listed->BitBtn1->isEnabled());
        QVERIFY(desktop.shutdownRequests.empty());
    }

    // The notification area gone for good and no window list: nothing would bring a
    // minimised window back, so the minimise command leaves it on the screen.
    void withNoWayBackTheWindowStaysOnTheScreen()
    {
        fixture->tray->setAvailable(false);
        form->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!form->isMinimized());
        QVERIFY(form->isVisible());
        QVERIFY(fixture->errors.isEmpty());
    }

    // The host picks the size it draws: each is the clock drawn for it, the 16-pixel
    // one the classic picture; between two drawings the larger is scaled down, above
    // the largest nothing is blown up.
    void iconOffersTheClockDrawnForEachSize_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("given");
        QTest::addColumn<QString>("drawing");
        QTest::newRow("16") << 16 << 16 << "clock.png";
        QTest::newRow("22") << 22 << 22 << "clock-22.png";
        QTest::newRow("24") << 24 << 24 << "clock-24.png";
        QTest::newRow("32") << 32 << 32 << "clock-32.png";
        QTest::newRow("48") << 48 << 48 << "clock-48.png";
        QTest::newRow("20 from 22") << 20 << 20 << "clock-22.png";
        QTest::newRow("12 from 16") << 12 << 12 << "clock.png";
        QTest::newRow("64: the 48") << 64 << 48 << "clock-48.png";
    }
    void iconOffersTheClockDrawnForEachSize()
    {
        QFETCH(int, asked);
        QFETCH(int, given);
        QFETCH(QString, drawing);
        const QIcon& icon = fixture->tray->shown;
        QCOMPARE(icon.availableSizes(),
                 (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}}));
        QCOMPARE(icon.actualSize(QSize(asked, asked)), QSize(given, given));
        const QImage shown =
            icon.pixmap(QSize(asked, asked)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage drawn =
            QImageReader(QStringLiteral(NOCTURO_PICTURES_DIR "/") + drawing).read();
        QVERIFY(!drawn.isNull());
        QPixmap expected = QPixmap::fromImage(drawn);
        if (drawn.width() != given)
            expected = expected.scaled(given, given, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(shown, expected.toImage().convertToFormat(QImage::Format_ARGB32));
    }

    void restoreBringsTheHiddenWindowBackAsItWasLeft_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("double click") << false;
        QTest::newRow("Apri") << true;
    }
    void restoreBringsTheHiddenWindowBackAsItWasLeft()
    {
        QFETCH(bool, byMenu);
        hideByStart();
        form->Timer2Timer(form->Timer2);
        const QString caption = form->caption();
        const QPoint place = form->pos();
        if (byMenu)
            form->Esci1->trigger();
        else
            fixture->tray->doubleClick();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!form->isMinimized());
        QCOMPARE(form->caption(), caption);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->pos(), place);
        QVERIFY(!form->BitBtn1->isEnabled());
        QVERIFY(!form->UpDown1->isEnabled());
        QVERIFY(form->Timer2->isActive());
        // Under the offscreen platform activation shows on the window handle only.
        QTRY_VERIFY(form->windowHandle()->isActive());
    }

    void minimisingSendsTheWindowToTheIconAndRestoreBringsItBack()
    {
        form->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(fixture->tray->added);
        fixture->tray->doubleClick();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!form->isMinimized());
        QCOMPARE(form->windowState() & Qt::WindowMinimized, Qt::WindowNoState);
    }

    void doubleClickOnAShownWindowChangesNothingElse()
    {
        const QString caption = form->caption();
        fixture->tray->doubleClick();
        QVERIFY(form->isVisible());
        QCOMPARE(form->caption(), caption);
        QVERIFY(form->BitBtn1->isEnabled());
    }

    void menuHoldsApriAndChiudiAndBelongsOnlyToTheIcon()
    {
        const QList<QAction*> items = form->PopupMenu1->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0), form->Esci1);
        QCOMPARE(items.at(0)->text(), QStringLiteral("&Apri"));
        QCOMPARE(items.at(1)->text(), QStringLiteral("&Chiudi"));
        // A host that draws the icon's menu itself is given this one.
        QCOMPARE(fixture->tray->menu, form->PopupMenu1);
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            if (widget == form->PopupMenu1)
                continue;
            QVERIFY(!widget->actions().contains(form->Esci1));
            QVERIFY(widget->contextMenuPolicy() != Qt::ActionsContextMenu);
        }
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5),
                                     form->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form.get(), &rightClick);
        QVERIFY(!form->PopupMenu1->isVisible());

        fixture->tray->requestMenu();
        QTRY_VERIFY(form->PopupMenu1->isVisible());
        form->PopupMenu1->close();
    }

    void chiudiWhileArmedEndsTheProgramWithoutAShutdown()
    {
        hideByStart();
        QSignalSpy closed(form.get(), &TForm1::closed);
        form->Esci2->trigger();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!form->isVisible());
        QVERIFY(fixture->shutdownRequests.empty());
    }

    // The desktop's notification service has no part in the first frame: it is taken up
    // once the window is on the screen, once.
    void notificationServiceIsTakenUpAfterTheWindowShows()
    {
        stopForm();
        fixture = std::make_unique<FormFixture>();
        int made = 0;
        WindowServices services = fixture->services();
        services.makeDesktopNotification = [&made] {
            ++made;
            return std::make_unique<DesktopNotification>();
        };
        form.reset(createMainWindow(std::move(services)));
        QVERIFY(form && form->isVisible());
        QCOMPARE(made, 0);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_COMPARE(made, 1);
        form->hide();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        QCOMPARE(made, 1);
    }

    // Without the desktop's notification service the warning a minute before the
    // firing is the icon's balloon; a click on it is "&Apri"; the firing takes it back.
    void warningGoesToTheBalloonWhoseClickShowsTheWindow()
    {
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        form->UpDown2->setPosition(1);
        form->UpDown3->setPosition(1);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        QVERIFY(!form->isVisible());
        fixture->clock.advance(1000);
        form->Timer2Timer(form->Timer2);
        QCOMPARE(fixture->tray->balloons,
                 QStringList{QStringLiteral("Nocturo|Il PC verrà spento tra un minuto.")});

        fixture->tray->clickBalloon();
        QVERIFY(form->isVisible());
        QCOMPARE(fixture->tray->balloonsHidden, 1);

        fixture->clock.advance(60'000);
        form->Timer2Timer(form->Timer2);
        QCOMPARE(fixture->shutdownRequests, std::vector<int>{0});
        QCOMPARE(fixture->tray->balloonsHidden, 2);
        QCOMPARE(fixture->tray->balloons.size(), 1);
    }
};

NOCTURO_GUI_TEST_MAIN(TrayWindowTest)
#include "test_tray_window.moc"
