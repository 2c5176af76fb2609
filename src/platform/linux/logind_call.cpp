#include "logind_call.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <memory>
#include <utility>

namespace nocturo::platform::logind {

namespace {

// The bus's own timeout comes after ours, so that ours decides.
constexpr int kBusSlackMs = 1000;

} // namespace

void call(const QString& method, const QList<QVariant>& arguments, int limitMs,
          std::function<void(const QDBusMessage& reply)> done)
{
    callObject(QStringLiteral("/org/freedesktop/login1"),
               QStringLiteral("org.freedesktop.login1.Manager"), method, arguments, limitMs,
               std::move(done));
}

void getProperty(const QString& path, const QString& interface, const QString& name, int limitMs,
                 std::function<void(const QDBusMessage& reply)> done)
{
    callObject(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
               {interface, name}, limitMs, std::move(done));
}

void callObject(const QString& path, const QString& interface, const QString& method,
                const QList<QVariant>& arguments, int limitMs,
                std::function<void(const QDBusMessage& reply)> done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                          path, interface, method);
    message.setArguments(arguments);
    // Nobody is at the machine to type a password.
    message.setInteractiveAuthorizationAllowed(false);

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Later all the same, as every answer: the caller may be in the middle of a step.
        QTimer::singleShot(0, [done = std::move(done)] {
            done(QDBusMessage::createError(QDBusError::Disconnected,
                                           QStringLiteral("Not connected to the system bus")));
        });
        return;
    }
    // A call on a bus that drops it may never finish: the timer of our own ends it, on
    // time (a coarse timer may fire 5 % early, and so would the bus's own timeout).
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, limitMs + kBusSlackMs));
    auto* limit = new QTimer(watcher);
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer);
    auto finish = std::make_shared<std::function<void(const QDBusMessage&)>>(std::move(done));
    const auto once = [finish, watcher](const QDBusMessage& reply) {
        if (!*finish)
            return;
        const auto answer = std::exchange(*finish, nullptr);
        watcher->deleteLater();
        answer(reply);
    };
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [once, watcher] { once(watcher->reply()); });
    QObject::connect(limit, &QTimer::timeout, watcher, [once] {
        once(QDBusMessage::createError(QDBusError::NoReply,
                                       QStringLiteral("No answer from systemd-logind")));
    });
    limit->start(limitMs);
}

PowerAnswer answerOfError(const QDBusMessage& error)
{
    switch (QDBusError(error).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
        return PowerAnswer::noAnswer();
    default:
        break;
    }
    const QString words = error.errorMessage().isEmpty() ? error.errorName() : error.errorMessage();
    return PowerAnswer::refusedWith(words.trimmed().toStdString());
}

} // namespace nocturo::platform::logind
