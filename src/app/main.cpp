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
#include "session_platform.h"
#include "system_sleep.h"
#include "tray/tray_icon.h"
#include "tray/window_list.h"

#include <QDir>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Qt picks its window system as the application object is made: the choice comes first.
void chooseWindowSystem()
{
    const QByteArray qtPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray sessionType = qgetenv("XDG_SESSION_TYPE");
    const QByteArray currentDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    const QByteArray x11Display = qgetenv("DISPLAY");
    const auto view = [](const QByteArray& bytes) {
        return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    const std::string platform = nocturo::platformForSession(
        {view(qtPlatform), view(sessionType), view(currentDesktop), view(x11Display)});
    if (!platform.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
}

} // namespace

int main(int argc, char* argv[])
{
    chooseWindowSystem();
    const LaunchToken launchToken = launchTokenFromEnvironment();
    NocturoApplication application(argc, argv);
    try {
        application.setWindowIcon(programPicture());
        const QString executable =
            QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        nocturo::SettingsFiles settings =
            nocturo::platform::settingsFiles(executable.toStdString());
        // A start with the settings file of a running program shows that one instead. The
        // bus answers while the font list, which the window's first text needs, is read;
        // so does the notification area, asked as the icon is made.
        RunningInstance instance(settings.save, nocturo::platform::loginSession(), launchToken);
        std::unique_ptr<TrayIcon> trayIcon = makeSystemTrayIcon();
        readInstalledFamilies();
        if (instance.handedOver())
            return 0;
        const auto clock = nocturo::platform::systemClock();
        WindowServices services;
        services.clock = clock.get();
        services.requestShutdown = &nocturo::platform::requestShutdown;
        services.checkShutdown = &nocturo::platform::checkShutdown;
        services.makeTrayIcon = [&trayIcon] { return std::move(trayIcon); };
        services.makeDesktopNotification = [] { return std::make_unique<DesktopNotification>(); };
        services.makeWindowList = &makeSystemWindowList;
        services.makeSystemSleep = [] { return std::make_unique<SystemSleep>(); };
        services.settingsPath = std::move(settings.save);
        services.settingsLoadPath = std::move(settings.load);
        services.files = &nocturo::platform::fileSystem();
        return runProgram(application, std::move(services), [&instance](TForm1& form) {
            showWindowOnRequest(instance, form);
            instance.setReady();
        });
    } catch (const nocturo::Exception& error) {
        showError(error);
        return 0;
    }
}
