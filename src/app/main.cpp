// Nocturo switches the computer off, or restarts it, at a time of day or after a
// countdown.

#include "application.h"
#include "errors.h"
#include "pictures.h"
#include "platform.h"
#include "settings_path.h"
#include "tray_icon.h"

#include <QDir>

int main(int argc, char* argv[])
{
    NocturoApplication application(argc, argv);
    try {
        application.setWindowIcon(programPicture());
        const auto clock = nocturo::platform::systemClock();
        WindowServices services;
        services.clock = clock.get();
        services.requestShutdown = &nocturo::platform::requestShutdown;
        services.makeTrayIcon = &makeSystemTrayIcon;
        const QString executable =
            QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        services.settingsPath = nocturo::settingsPathFor(executable.toStdString());
        services.files = &nocturo::platform::fileSystem();
        return runProgram(application, std::move(services));
    } catch (const nocturo::Exception& error) {
        showError(error);
        return 0;
    }
}
