#include "silent_watcher.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QObject>

namespace {

// Stands in for the watcher's interface in Qt's cache: one method Qt never calls this
// way, and no IsStatusNotifierHostRegistered.
class WatcherDescription final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_CLASSINFO("D-Bus Introspection", "  <interface name=\"org.kde.StatusNotifierWatcher\">\n"
                                       "    <method name=\"RegisterStatusNotifierItem\">\n"
                                       "      <arg name=\"service\" type=\"s\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "  </interface>\n")
};

} // namespace

void answerQtsTrayQuestionWithXEmbed()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString path = QStringLiteral("/org/nocturo/nocturo/WatcherDescription");
    WatcherDescription description;
    if (!bus.registerObject(path, &description, QDBusConnection::ExportAllContents))
        return;
    {
        // Introspects the object above, within this process: nothing waits on the bus.
        const QDBusInterface own(bus.baseService(), path,
                                 QStringLiteral("org.kde.StatusNotifierWatcher"), bus);
    }
    bus.unregisterObject(path);
}

#include "silent_watcher.moc"
