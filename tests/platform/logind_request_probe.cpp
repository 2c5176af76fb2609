// Makes one real shutdown request, or asks Start's question, on the system bus the
// environment names (a private bus with a fake login manager, set up by
// logind_request_test.sh) and reports how long the caller was held up. Exit 0 when the
// call returned within kPromptMs.
//
// Usage: logind_request_probe [--answer | --check] POWER_ACTION
//        logind_request_probe --hold
//   (none)     the request; waits only until the message has left
//   --answer   the request; then waits for the system's answer and prints it
//   --check    Start's question (CanPowerOff / CanReboot); waits for the answer, prints it
//   --hold     the sleep locks of an armed schedule taken and let go, twice, each step
//              once logind and the session bus's peers have answered what came before
// An answer is printed as "answer after N ms: accepted" or as the text the user would see.

#include "platform.h"
#include "system_bus.h"
#include "system_sleep.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// A request that waits for its answer is held up 25 s by a frozen peer; one that
// does not wait returns in well under this.
constexpr long long kPromptMs = 2000;

// Messages on one connection stay in order, and work for the system bus runs in the order
// it came: once the bus answers a Ping sent after the request, the request has left this
// process.
void waitUntilSent()
{
    nocturo::platform::systembus::use(nullptr, [](QDBusConnection& bus) {
        if (bus.isConnected()) {
            const QDBusMessage ping = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
            bus.call(ping, QDBus::Block, 5000);
        }
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
}

// Runs next once logind, the portal and PowerManagement have answered every call sent
// before: each answers in order, and its answer to a Ping comes after the others.
void afterTheAnswers(std::function<void()> next)
{
    auto left = std::make_shared<int>(3);
    auto done = std::make_shared<std::function<void()>>([left, next = std::move(next)] {
        if (--*left == 0)
            next();
    });
    const auto ping = [done](QDBusConnection& bus, const QString& peer) {
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(
            QDBusMessage::createMethodCall(peer, QStringLiteral("/"),
                                           QStringLiteral("org.freedesktop.DBus.Peer"),
                                           QStringLiteral("Ping")),
            5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done, watcher] {
            watcher->deleteLater();
            (*done)();
        });
    };
    nocturo::platform::systembus::use(nullptr, [ping](QDBusConnection& bus) {
        ping(bus, QStringLiteral("org.freedesktop.login1"));
    });
    QDBusConnection session = QDBusConnection::sessionBus();
    ping(session, QStringLiteral("org.freedesktop.portal.Desktop"));
    ping(session, QStringLiteral("org.freedesktop.PowerManagement"));
}

int holdTwice()
{
    SystemSleep sleep;
    const nocturo::SleepLocks armed{true, true, "Spegnimento programmato"};
    int step = 0;
    std::function<void()> next = [&] {
        switch (step++) {
        case 0:
        case 2:
            sleep.hold(armed);
            break;
        case 1:
        case 3:
            sleep.hold({});
            break;
        default:
            QCoreApplication::quit();
            return;
        }
        // Twice: a lock refused in one mode is asked for in the next once the refusal came.
        afterTheAnswers([&] { afterTheAnswers(next); });
    };
    next();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--hold") {
        QCoreApplication app(argc, argv);
        return holdTwice();
    }
    const std::string mode = argc == 3 ? argv[1] : "";
    if ((argc != 2 && argc != 3) || (argc == 3 && mode != "--answer" && mode != "--check")) {
        std::fprintf(stderr, "usage: logind_request_probe [--answer | --check] POWER_ACTION\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int powerAction = std::atoi(argv[argc - 1]);

    QElapsedTimer clock;
    clock.start();
    int answers = 0;
    const auto print = [&](const std::string& text) {
        ++answers;
        std::printf("answer after %lld ms: %s\n", static_cast<long long>(clock.elapsed()),
                    text.c_str());
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    bool inside = true;
    const bool returnedInsideTheCall = [&] {
        if (mode == "--check") {
            nocturo::platform::checkShutdown(powerAction, [&](const nocturo::PowerAnswer& answer) {
                if (inside)
                    std::printf("answered inside the call\n");
                print(answer.kind == nocturo::PowerAnswer::Kind::Accepted
                          ? "accepted"
                          : nocturo::foreseenRefusalText(powerAction, answer));
            });
        } else {
            nocturo::platform::requestShutdown(
                powerAction, [&](const nocturo::PowerAnswer& answer) {
                    if (inside)
                        std::printf("answered inside the call\n");
                    print(answer.kind == nocturo::PowerAnswer::Kind::Accepted
                              ? "accepted"
                              : nocturo::failedRequestText(powerAction, answer));
                });
        }
        inside = false;
        return answers > 0;
    }();
    const long long heldUpMs = clock.elapsed();
    std::printf("%s(%d) returned after %lld ms\n",
                mode == "--check" ? "checkShutdown" : "requestShutdown", powerAction, heldUpMs);

    if (mode.empty())
        waitUntilSent();
    else
        QCoreApplication::exec();
    // Late answers would come now: none may come twice.
    if (!mode.empty()) {
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (answers > 1)
        std::printf("answered %d times\n", answers);
    return heldUpMs < kPromptMs && !returnedInsideTheCall && answers <= 1 ? 0 : 1;
}
