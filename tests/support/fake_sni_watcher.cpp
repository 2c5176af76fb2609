// A StatusNotifierWatcher on the session bus, for tests only, that writes its item list
// in a form chosen on the command line and appends one line per registration to a
// record file (the registering connection's unique name). It reports a host, so that
// programs show their items to it.
//
// Usage: fake_sni_watcher FORM RECORDFILE
//   FORM "bus@path": entries as GNOME's AppIndicator extension writes them
//   (":1.41@/StatusNotifierItem"); "path": the object path alone, an entry that names no
//   bus name, as no watcher should write it.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace {

class FakeWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    FakeWatcher(QString form, const std::string& recordPath)
        : form_(std::move(form)), record_(recordPath, std::ios::app)
    {
    }

    [[nodiscard]] QStringList items() const { return items_; }
    [[nodiscard]] bool hostRegistered() const { return true; }
    [[nodiscard]] int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& /*service*/)
    {
        const QString sender = message().service();
        record_ << sender.toStdString() << '\n' << std::flush;
        const QString entry = form_ == QLatin1String("path")
                                  ? QStringLiteral("/StatusNotifierItem")
                                  : sender + QStringLiteral("@/StatusNotifierItem");
        if (!items_.contains(entry))
            items_ << entry;
    }
    void RegisterStatusNotifierHost(const QString& /*service*/) {}

private:
    QString form_;
    std::ofstream record_;
    QStringList items_;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_sni_watcher bus@path|path RECORDFILE\n");
        return 2;
    }
    FakeWatcher watcher(QString::fromLocal8Bit(argv[1]), argv[2]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object first, then the name: a watcher found by its name serves at once.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "fake_sni_watcher: cannot serve on the session bus\n");
        return 1;
    }
    return QCoreApplication::exec();
}

#include "fake_sni_watcher.moc"
