#include "system_bus.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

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

void connectOnAThreadOfItsOwn()
{
    QThread* thread = QThread::create([] {
        const QDBusConnection bus = QDBusConnection::systemBus();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [bus] { handOver(bus); }, Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// The bus daemon's socket where the address names one ("unix:path=..."), else empty.
QString socketPath()
{
    QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (address.isEmpty())
        address = "unix:path=/var/run/dbus/system_bus_socket";
    const QByteArray first = address.split(';').constFirst();
    if (!first.startsWith("unix:"))
        return {};
    for (const QByteArray& pair : first.mid(5).split(',')) {
        if (pair.startsWith("path="))
            return QString::fromLocal8Bit(QByteArray::fromPercentEncoding(pair.mid(5)));
    }
    return {};
}

// Qt connects on its one D-Bus thread, which also carries the session bus, and libdbus
// waits for the daemon's welcome without end: a stalled daemon would hold that thread,
// and every session bus message with it, until it runs again. So the daemon is first
// greeted here without waiting (the start of the authentication), and Qt connects once
// it answers; a daemon that is not there is left to Qt, which fails at once.
void connectOnceTheDaemonAnswers()
{
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    const int fd =
        path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path
            ? -1
            : socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        connectOnAThreadOfItsOwn();
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const QByteArray greeting =
        QByteArray("\0AUTH EXTERNAL ", 15) + QByteArray::number(getuid()).toHex() + "\r\n";
    // A local socket connects at once, or not at all; the greeting fits its buffer.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, greeting.constData(), static_cast<std::size_t>(greeting.size()), MSG_NOSIGNAL) !=
            greeting.size()) {
        ::close(fd);
        connectOnAThreadOfItsOwn();
        return;
    }
    auto* answer = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(answer, &QSocketNotifier::activated, answer, [answer, fd] {
        // Its answer, or the end: either way the daemon runs.
        answer->setEnabled(false);
        answer->deleteLater();
        ::close(fd);
        connectOnAThreadOfItsOwn();
    });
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
    connectOnceTheDaemonAnswers();
}

} // namespace nocturo::platform::systembus
