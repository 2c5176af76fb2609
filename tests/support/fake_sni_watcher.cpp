// A StatusNotifierWatcher on the session bus, for tests only, that writes its item list
// in a form chosen on the command line and appends one line per registration to a
// record file (the registering connection's unique name). It reports a host, so that
// programs show their items to it.
//
// Usage: fake_sni_watcher FORM RECORDFILE [refuse-first-question|refuse-first-registration]
//   FORM "bus@path": entries as GNOME's AppIndicator extension writes them
//   (":1.41@/StatusNotifierItem"); "path": the object path alone, an entry that names no
//   bus name, as no watcher should write it.
//   refuse-first-question: the first question for the item list gets an error, as from
//   a watcher that has taken its name but does not serve yet.
//   refuse-first-registration: the first registration gets an error, as from a watcher
//   that began to serve just after it; questions for the list are answered.
// Every question for the item list is appended to RECORDFILE.questions, one line each,
// and the time of every registration (refused ones too, milliseconds since the epoch)
// to RECORDFILE.times.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace {

class FakeWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    // A variant, so that a question can be refused: an invalid one is an error.
    Q_PROPERTY(QVariant RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    FakeWatcher(QString form, const std::string& recordPath, bool refuseFirstQuestion,
                bool refuseFirstRegistration)
        : form_(std::move(form)), record_(recordPath, std::ios::app),
          questions_(recordPath + ".questions", std::ios::app),
          times_(recordPath + ".times", std::ios::app), refusalsLeft_(refuseFirstQuestion ? 1 : 0),
          registrationRefusalsLeft_(refuseFirstRegistration ? 1 : 0)
    {
    }

    [[nodiscard]] QVariant items()
    {
        questions_ << "question\n" << std::flush;
        if (refusalsLeft_ > 0) {
            --refusalsLeft_;
            return {};
        }
        return items_;
    }
    [[nodiscard]] bool hostRegistered() const { return true; }
    [[nodiscard]] int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& /*service*/)
    {
        times_ << QDateTime::currentMSecsSinceEpoch() << '\n' << std::flush;
        if (registrationRefusalsLeft_ > 0) {
            --registrationRefusalsLeft_;
            sendErrorReply(QDBusError::UnknownObject, QStringLiteral("not serving yet"));
            return;
        }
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
    std::ofstream questions_;
    std::ofstream times_;
    int refusalsLeft_;
    int registrationRefusalsLeft_;
    QStringList items_;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const std::string_view option = argc == 4 ? argv[3] : "";
    const bool refuseFirstQuestion = option == "refuse-first-question";
    const bool refuseFirstRegistration = option == "refuse-first-registration";
    if (argc != 3 && !refuseFirstQuestion && !refuseFirstRegistration) {
        std::fprintf(stderr, "usage: fake_sni_watcher bus@path|path RECORDFILE "
                             "[refuse-first-question|refuse-first-registration]\n");
        return 2;
    }
    FakeWatcher watcher(QString::fromLocal8Bit(argv[1]), argv[2], refuseFirstQuestion,
                        refuseFirstRegistration);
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
