#pragma once
// The token a launcher gives a start so that its window may take the focus on a desktop
// that prevents focus stealing: an XDG activation token on Wayland, a startup
// notification ID on X11. A start that hands over to the running program passes its
// token on (org.freedesktop.Application's platform data), and the running program shows
// its window with it.

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

struct LaunchToken {
    QString activationToken; // XDG_ACTIVATION_TOKEN
    QString startupId;       // DESKTOP_STARTUP_ID
};

// Read before the application object is made: Qt's X11 support takes DESKTOP_STARTUP_ID
// out of the environment as it starts.
LaunchToken launchTokenFromEnvironment();

// "activation-token" and "desktop-startup-id", each when there is one.
QVariantMap platformDataOf(const LaunchToken& token);
LaunchToken launchTokenOf(const QVariantMap& platformData);

// The launch's XDG activation token under Qt's platform platformName. On Wayland
// DESKTOP_STARTUP_ID serves where XDG_ACTIVATION_TOKEN is absent: GLib's launchers
// (GNOME 43's dash) pass the token in that variable alone.
QString activationTokenOf(const LaunchToken& token, const QString& platformName);

// Runs show, which shows and activates window, with the token. Qt's Wayland support
// activates a window with XDG_ACTIVATION_TOKEN: the variable holds the token during show
// and is gone after it, used or not, as launchers expect. On X11 the window then carries
// the startup ID (_NET_STARTUP_ID), is activated at the time of the launch the ID names,
// and the launcher's busy feedback ends.
void showWithLaunchToken(QWidget& window, const LaunchToken& token,
                         const std::function<void()>& show);
