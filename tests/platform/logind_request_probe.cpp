// Makes one real shutdown request on the system bus the environment names (a private
// bus with a fake login manager, set up by logind_request_test.sh) and reports how long
// the caller was held up. Exit 0 when the request returned within kPromptMs.
//
// Usage: logind_request_probe POWER_ACTION

#include "platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// A request that waits for its answer is held up 25 s by a frozen peer; one that
// does not wait returns in well under this.
constexpr long long kPromptMs = 2000;

// Messages on one connection stay in order: once the bus answers a Ping sent after the
// request, the request has left this process.
void waitUntilSent()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    bus.call(ping, QDBus::Block, 5000);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: logind_request_probe POWER_ACTION\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int powerAction = std::atoi(argv[1]);

    const auto start = std::chrono::steady_clock::now();
    nocturo::platform::requestShutdown(powerAction);
    const auto heldUpMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    std::printf("requestShutdown(%d) returned after %lld ms\n", powerAction,
                static_cast<long long>(heldUpMs));

    waitUntilSent();
    return heldUpMs < kPromptMs ? 0 : 1;
}
