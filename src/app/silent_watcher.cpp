/*
 * Registers a short-lived object on the session bus and introspects it over the same connection,
 * which leaves its interface description in Qt's cache.
 */
#include "silent_watcher.h"

#include <QDBusConnection>
#include <QDBusInterface>

void answerQtsTrayQuestionWithXEmbed()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString path = QStringLiteral("/org/nocturo/nocturo/WatcherDescription");
    WatcherDescription description;
    // Registration fails when the path is already taken; nothing is introspected then.
    if (!bus.registerObject(path, &description, QDBusConnection::ExportAllContents))
        return;
    {
        // Introspects the object above, within this process: nothing waits on the bus.
        const QDBusInterface own(bus.baseService(), path,
                                 QStringLiteral("org.kde.StatusNotifierWatcher"), bus);
    }
    bus.unregisterObject(path);
}
