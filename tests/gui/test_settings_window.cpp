// Loading the settings file into the window at creation and saving it with the
// Save button, on real files.

#include "form_fixture.h"
#include "gui_test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

// Checks the way from settings file to window and back. Each test has its own FormFixture: it
// writes the file's bytes if it needs any, lets start() create a window that loads them, and reads
// the window through stateOf() and the messages through the fixture's errors. Saving is a click on
// SpeedButton1, after which the file's bytes are compared or a second window is loaded from them.
class SettingsWindowTest : public QObject {
    Q_OBJECT

    // The window's state as the settings file describes it.
    static QString stateOf(const TForm1& form)
    {
        // The four texts go in with one arg() call, so a field's text is not searched for place
        // markers. The flags print as 0 or 1, and an empty combo box selection as -1.
        return QStringLiteral("%1:%2:%3 %4 auto=%5 mode=%6 armed=%7")
            .arg(form.Edit1->text(), form.Edit2->text(), form.Edit3->text(),
                 form.RadioButton2->isChecked() ? "tra" : "alle")
            .arg(form.CheckBox1->isChecked())
            .arg(form.ComboBox1->currentIndex())
            .arg(form.Timer3->isActive());
    }

private slots:
    void loadAppliesTheFileToTheWindow_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        QTest::newRow("no file") << QByteArray() << "0:0:0 alle auto=0 mode=0 armed=0"
                                 << "";
        QTest::newRow("all keys")
            << QByteArray("[Settings]\nCountdown=1\nAutoCountdown=1\nHH=1\nmm=2\nss=3\nmode=1\n")
            << "1:2:3 tra auto=1 mode=1 armed=1"
            << "";
        // Each value is one step outside its range and comes in at the other end: 24 hours give 0,
        // -1 minutes give 59, 60 seconds give 0.
        QTest::newRow("wrap values") << QByteArray("[Settings]\nHH=24\nmm=-1\nss=60\n")
                                     << "0:59:0 alle auto=0 mode=0 armed=0"
                                     << "";
        QTest::newRow("Countdown -1 selects tra")
            << QByteArray("[Settings]\nCountdown=-1\n") << "0:0:0 tra auto=0 mode=0 armed=0"
            << "";
        QTest::newRow("mode 7 leaves no entry")
            << QByteArray("[Settings]\nmode=7\n") << "0:0:0 alle auto=0 mode=-1 armed=0"
            << "";
        // HH stands last in the file, yet none of the valid keys before it takes effect, so the
        // order of the lines does not matter. The combo box is left at -1, where a load without a
        // file ends at 0.
        QTest::newRow("bad hours stop the load")
            << QByteArray("[Settings]\nss=5\nCountdown=1\nAutoCountdown=1\nmode=1\nHH=abc\n")
            << "0:0:0 alle auto=0 mode=-1 armed=0"
            << "'abc' is not a valid integer value.";
    }
    void loadAppliesTheFileToTheWindow()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, state);
        QFETCH(QString, error);
        // An empty byte array stands for no file at all, not for an empty one.
        FormFixture fixture;
        if (!file.isEmpty())
            fixture.writeSettings(file);
        auto form = fixture.start();
        QVERIFY(form);
        QCOMPARE(stateOf(*form), state);
        // An empty error must become an empty list; a list holding one empty string would not
        // compare equal to no messages.
        QCOMPARE(fixture.errors, error.isEmpty() ? QStringList() : QStringList{error});
        QVERIFY(form->isVisible());
        // Loading must neither create the file nor rewrite it, even after a bad value.
        QCOMPARE(QFile::exists(fixture.settingsPath()), !file.isEmpty());
        QCOMPARE(fixture.readSettings(), file);
    }

    void firstSaveCreatesTheFileWithTheSixKeys()
    {
        FormFixture fixture;
        auto form = fixture.start();
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        QVERIFY(fixture.errors.isEmpty());
        // The exact bytes fix the order of the keys and the plain line feeds of a new file.
        QCOMPARE(
            fixture.readSettings(),
            QByteArray("[Settings]\nCountdown=0\nAutoCountdown=0\nHH=0\nmm=0\nss=0\nmode=0\n"));
    }

    void savedStateLoadsBackTheSame_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("countdown");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<int>("mode");
        QTest::newRow("clock mode") << 23 << 59 << 59 << false << false << 1;
        QTest::newRow("countdown, auto-start") << 0 << 30 << 0 << true << true << 0;
        QTest::newRow("no action selected") << 7 << 0 << 5 << false << true << -1;
    }
    void savedStateLoadsBackTheSame()
    {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(bool, countdown);
        QFETCH(bool, autoStart);
        QFETCH(int, mode);
        FormFixture fixture;
        // HH=9 in another section must not be taken for the window's hours. The CRLF line ends are
        // there to be kept by the save.
        fixture.writeSettings("; written by hand\r\n[Other]\r\nHH=9\r\n");
        QString saved;
        {
            // This window is gone before the next one loads, so only the file can carry the state
            // over; the string taken from it outlives the block.
            auto form = fixture.start();
            form->UpDown1->setPosition(hours);
            form->UpDown2->setPosition(minutes);
            form->UpDown3->setPosition(seconds);
            form->RadioButton2->setChecked(countdown);
            form->CheckBox1->setChecked(autoStart);
            form->ComboBox1->setCurrentIndex(mode);
            QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
            QVERIFY(!form->Timer3->isActive()); // saving arms nothing
            saved = stateOf(*form);
        }
        auto loaded = fixture.start();
        // The one expected difference: a load with the box ticked arms Timer3. The row with 30
        // minutes expects "0:30:0 tra auto=1 mode=0 armed=1".
        saved.replace("armed=0", QStringLiteral("armed=%1").arg(autoStart));
        QCOMPARE(stateOf(*loaded), saved);
        // The foreign section survives byte for byte, and the added keys take over the file's
        // CRLF, as the mode line shows.
        QVERIFY(fixture.readSettings().startsWith("; written by hand\r\n[Other]\r\nHH=9\r\n"));
        QVERIFY(
            fixture.readSettings().contains(QStringLiteral("mode=%1\r\n").arg(mode).toLatin1()));
    }

    void saveThatCannotWriteShowsTheErrorAndWritesNothing()
    {
        FormFixture fixture;
        auto form = fixture.start();
        // Made after start(), so that the load still finds no file and only the save meets the
        // directory.
        QVERIFY(QDir().mkdir(fixture.settingsPath())); // a directory in the file's place
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        QCOMPARE(fixture.errors,
                 QStringList{QStringLiteral("Unable to write to %1.").arg(fixture.settingsPath())});
        QVERIFY(QFileInfo(fixture.settingsPath()).isDir());
        // Hidden files are listed too, so a temporary file left by the failed save would show up
        // here.
        QCOMPARE(QDir(fixture.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(form->isVisible());
    }
};

// Q_OBJECT in a .cpp file needs its moc output included after the class, as the next line does.
NOCTURO_GUI_TEST_MAIN(SettingsWindowTest)
#include "test_settings_window.moc"
