#include "system_bus.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <utility>
#include <vector>

namespace nocturo::platform::systembus {

namespace {

struct Work {
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void(QDBusConnection&)> run;
};

// All on the main thread. Never freed: Qt keeps the connection to the end anyway, and
// nothing here may go before the last work that uses it.
QDBusConnection* connection = nullptr;
bool connecting = false;
std::vector<Work>& waiting()
{
    static auto* works = new std::vector<Work>;
    return *works;
}

void handOver(const QDBusConnection& bus)
{
    connection = new QDBusConnection(bus);
    // Work that arrives while these run finds the connection and runs at once.
    const std::vector<Work> works = std::exchange(waiting(), {});
    for (const Work& work : works) {
        if (!work.hasContext || work.context)
            work.run(*connection);
    }
}

} // namespace

void use(QObject* context, std::function<void(QDBusConnection& bus)> work)
{
    if (connection != nullptr) {
        work(*connection);
        return;
    }
    waiting().push_back({context, context != nullptr, std::move(work)});
    if (connecting)
        return;
    connecting = true;
    QThread* thread = QThread::create([] {
        const QDBusConnection bus = QDBusConnection::systemBus();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [bus] { handOver(bus); }, Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace nocturo::platform::systembus
