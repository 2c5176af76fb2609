// A later start of the real program (NOCTURO_PROGRAM) with the same settings file hands
// its launcher's token over the session bus (run under dbus-run-session) to the window
// here, which is shown with it once.

#include "form_fixture.h"
#include "gui_test_main.h"
#include "launch_token.h"
#include "platform.h"
#include "running_instance.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

class LaunchTokenTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QString program;

    // Starts the program again with the launcher's variables given; its exit status.
    int secondStart(const QList<std::pair<QString, QString>>& launcher)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        for (const auto& [name, value] : launcher)
            environment.insert(name, value);
        QProcess start;
        start.setProcessEnvironment(environment);
        start.setProcessChannelMode(QProcess::ForwardedChannels);
        start.start(program, {});
        if (!start.waitForStarted())
            return -1;
        // The events go on meanwhile: this program answers the start's Activate.
        if (!QTest::qWaitFor([&start] { return start.state() == QProcess::NotRunning; }, 10000))
            return -1;
        return start.exitStatus() == QProcess::NormalExit ? start.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        program = qEnvironmentVariable("NOCTURO_PROGRAM");
        QVERIFY2(QFileInfo(program).isExecutable(), "NOCTURO_PROGRAM names no program");
        QVERIFY(home.isValid());
        // The second start reads its settings path and login session from the same
        // environment as this one.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_SESSION_ID", "launch-token-test");
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");
    }

    // Qt's Wayland support reads XDG_ACTIVATION_TOKEN as the window becomes visible:
    // the token of the start that asked is there then, and only for that start.
    void launchTokenIsHandedOnAndUsedOnce()
    {
        const std::string settingsPath =
            nocturo::platform::settingsFiles(QFileInfo(program).canonicalFilePath().toStdString())
                .save;
        RunningInstance instance(settingsPath, nocturo::platform::loginSession(), {});
        QVERIFY2(!instance.handedOver(), "another program holds the name");
        FormFixture fixture;
        const std::unique_ptr<TForm1> form = fixture.start();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        showWindowOnRequest(instance, *form);
        instance.setReady();

        QStringList tokensWhenVisible;
        connect(form->windowHandle(), &QWindow::visibleChanged, this, [&](bool visible) {
            if (visible)
                tokensWhenVisible << qEnvironmentVariable("XDG_ACTIVATION_TOKEN", "none");
        });

        form->hide();
        QCOMPARE(secondStart({{"XDG_ACTIVATION_TOKEN", "wayland-token"},
                              {"DESKTOP_STARTUP_ID", "launcher-1_TIME42"}}),
                 0);
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(tokensWhenVisible, QStringList{"wayland-token"});
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
        QCOMPARE(instance.takeLaunchToken().startupId, QString());

        form->hide();
        QCOMPARE(secondStart({}), 0);
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(tokensWhenVisible, (QStringList{"wayland-token", "none"}));
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }
};

NOCTURO_GUI_TEST_MAIN(LaunchTokenTest)
#include "test_launch_token.moc"
