#include "platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace nocturo::platform {

// systemd-logind does the work: PowerOff(false) or Reboot(false), false meaning "do
// not ask the user interactively". The message is sent without waiting for the answer
// (a frozen or missing login manager must never hold up the window); on a bus that is
// not connected send() simply returns false, and nothing is reported either way.
void requestShutdown(int powerAction)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"),
        powerAction == 0 ? QStringLiteral("PowerOff") : QStringLiteral("Reboot"));
    call << false;
    QDBusConnection::systemBus().send(call);
}

} // namespace nocturo::platform
