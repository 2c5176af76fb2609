// Nocturo switches the computer off, or restarts it, at a time of day or after a
// countdown.

#include "application.h"
#include "desktop_notification.h"
#include "errors.h"
#include "font_families.h"
#include "launch_token.h"
#include "pictures.h"
#include "platform.h"
#include "running_instance.h"
#include "system_sleep.h"
#include "tray_icon.h"
#include "window_list.h"

#include <QDir>

int main(int argc, char* argv[])
{
    const LaunchToken launchToken = launchTokenFromEnvironment();
    NocturoApplication application(argc, argv);
    try {
        application.setWindowIcon(programPicture());
        const QString executable =
            QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        nocturo::SettingsFiles settings =
            nocturo::platform::settingsFiles(executable.toStdString());
        // A start with the settings file of a running program shows that one instead. The
        // bus answers while the font list, which the window's first text needs, is read.
        RunningInstance instance(settings.save, nocturo::platform::loginSession(), launchToken);
        readInstalledFamilies();
        if (instance.handedOver())
            return 0;
        const auto clock = nocturo::platform::systemClock();
        WindowServices services;
        services.clock = clock.get();
        services.requestShutdown = &nocturo::platform::requestShutdown;
        services.checkShutdown = &nocturo::platform::checkShutdown;
        services.makeTrayIcon = &makeSystemTrayIcon;
        services.makeDesktopNotification = [] { return std::make_unique<DesktopNotification>(); };
        services.makeWindowList = &makeSystemWindowList;
        services.makeSystemSleep = [] { return std::make_unique<SystemSleep>(); };
        services.settingsPath = std::move(settings.save);
        services.settingsLoadPath = std::move(settings.load);
        services.files = &nocturo::platform::fileSystem();
        return runProgram(application, std::move(services), [&instance](TForm1& form) {
            QObject::connect(&instance, &RunningInstance::showRequested, &form, [&form, &instance] {
                showWithLaunchToken(form, instance.takeLaunchToken(),
                                    [&form] { form.Esci1Click(&form); });
            });
            instance.setReady();
        });
    } catch (const nocturo::Exception& error) {
        showError(error);
        return 0;
    }
}
