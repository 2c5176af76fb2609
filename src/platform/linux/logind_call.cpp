#include "logind_call.h"

#include "system_bus.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QHash>
#include <QTimer>

#include <memory>
#include <utility>

namespace nocturo::platform::logind {

namespace {

// The bus's own timeout comes after ours, so that ours decides.
constexpr int kBusSlackMs = 1000;

// The kind (D-Bus signature) of the manager's answer to the methods this program calls.
const QHash<QString, QString>& replySignatures()
{
    static const QHash<QString, QString> signatures = {
        {QStringLiteral("PowerOff"), QString()},
        {QStringLiteral("Reboot"), QString()},
        {QStringLiteral("CanPowerOff"), QStringLiteral("s")},
        {QStringLiteral("CanReboot"), QStringLiteral("s")},
        {QStringLiteral("ListInhibitors"), QStringLiteral("a(ssssuu)")},
        {QStringLiteral("ListUsers"), QStringLiteral("a(uso)")},
        {QStringLiteral("ListSessions"), QStringLiteral("a(susso)")},
    };
    return signatures;
}

// An answer of another kind than the method gives tells nothing: it counts as none.
QDBusMessage ofTheRightKind(const QString& method, const QDBusMessage& reply)
{
    const auto expected = replySignatures().constFind(method);
    if (reply.type() != QDBusMessage::ReplyMessage || expected == replySignatures().cend() ||
        reply.signature() == *expected)
        return reply;
    return QDBusMessage::createError(
        QDBusError::InvalidSignature,
        QStringLiteral("systemd-logind answered %1 with \"%2\", not \"%3\"")
            .arg(method, reply.signature(), *expected));
}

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

    // The limit counts from here, the wait for the bus itself included: the timer of our
    // own ends the call on time (a coarse timer may fire 5 % early, and so would the
    // bus's own timeout), also on a bus that drops it, where it might never finish. The
    // work still waiting for the bus goes with the timer.
    auto* limit = new QTimer();
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer);
    auto finish = std::make_shared<std::function<void(const QDBusMessage&)>>(std::move(done));
    const auto once = [finish, limit](const QDBusMessage& reply) {
        if (!*finish)
            return;
        const auto answer = std::exchange(*finish, nullptr);
        limit->deleteLater();
        answer(reply);
    };
    QObject::connect(limit, &QTimer::timeout, limit, [once] {
        once(QDBusMessage::createError(QDBusError::NoReply,
                                       QStringLiteral("No answer from systemd-logind")));
    });
    limit->start(limitMs);

    systembus::use(limit, [message, limitMs, limit, once](QDBusConnection& bus) {
        if (!bus.isConnected()) {
            // Later all the same, as every answer: the caller may be in the middle of a step.
            QTimer::singleShot(0, limit, [once] {
                once(QDBusMessage::createError(QDBusError::Disconnected,
                                               QStringLiteral("Not connected to the system bus")));
            });
            return;
        }
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(message, limitMs + kBusSlackMs), limit);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, limit,
                         [once, watcher, method = message.member()] {
                             once(ofTheRightKind(method, watcher->reply()));
                         });
    });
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
    case QDBusError::InvalidSignature: // an answer of the wrong kind
        return PowerAnswer::noAnswer();
    default:
        break;
    }
    const QString words = error.errorMessage().isEmpty() ? error.errorName() : error.errorMessage();
    return PowerAnswer::refusedWith(words.trimmed().toStdString());
}

} // namespace nocturo::platform::logind
