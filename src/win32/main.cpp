// Nocturo switches the computer off, or restarts it, at a time of day or after a
// countdown. The Windows program: a native Win32 window over the shared core.

#include "application.h"
#include "errors.h"
#include "platform.h"
#include "power_request.h"
#include "running_instance.h"
#include "settings_path.h"
#include "text.h"
#include "windows/execution_state.h"

#include <windows.h>

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    using namespace nocturo;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    const auto clock = platform::systemClock();
    win32::Win32Services services;
    services.form.clock = clock.get();
    services.form.requestShutdown = win32::powerRequest();
    services.form.checkShutdown = win32::powerCheck();
    // The settings file lies beside the executable; the path stays wide throughout.
    services.form.settingsPath =
        win32::widen(settingsPathFor(win32::narrow(win32::executablePath())));
    services.form.files = &platform::fileSystem();
    // A start with the settings file of a running program shows that one instead.
    win32::RunningInstance running(services.form.settingsPath);
    if (running.handedOver())
        return 0;
    // Cleared when the program ends, after the window is gone.
    platform::ExecutionStateHold awake;
    services.form.holdSleepLocks = [&awake](const SleepLocks& locks) { awake.hold(locks); };

    win32::Application application(instance, std::move(services));
    try {
        if (!application.createMainWindow(win32::startShowState()))
            return 0;
        running.announce(application.handle());
        return application.run();
    } catch (const Exception& error) {
        application.showError(error.what());
        return 0;
    }
}
