// The question at Start: CanPowerOff / CanReboot, asked of systemd-logind without
// waiting. logind runs the same checks there as for the request itself, without asking
// anyone, and answers "yes", "challenge" (an administrator's password would be needed),
// "no" or "na". When it is not "yes", its lists may tell the cause; a cause is named only
// when logind itself counts it against this user: a lock that blocks shutting down, or a
// session of another user. Otherwise the answer stays the plain one.

#include "logind_call.h"
#include "platform.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QList>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace nocturo::platform {

namespace {

// How long Start's question may take in all, the lists included.
constexpr int kCheckLimitMs = 5'000;

const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

// A lock on shutting down of a mode that blocks it.
struct Lock {
    QString who;
    QString why;
    QString mode;
    uint uid = 0;
};

struct Blocker {
    std::string program;
    std::string reason;
};

// logind weighs the locks and sessions against the caller's effective user.
uint callerUid()
{
    return geteuid();
}

// Whether logind counts the lock against this user's request. Another user's lock of
// either blocking mode always counts. A lock of this user's own counts only from
// systemd 257 on, and only in mode "block": 257 began to enforce those and brought
// "block-weak" for the old way, in which a user's own locks are ignored.
bool counts(const Lock& lock, bool ownBlockLocksCount)
{
    if (lock.uid != callerUid())
        return true;
    return ownBlockLocksCount && lock.mode == QLatin1String("block");
}

// What the lists said; each stays empty until its answer came (or failed).
struct Findings {
    PowerRefusal verdict = PowerRefusal::NotPermitted;
    std::optional<QList<Lock>> locks;
    std::optional<bool> ownBlockLocksCount;
    std::optional<bool> otherUser;
    PowerAnswered answered;

    void answerWhenComplete()
    {
        if (!locks || !ownBlockLocksCount || !otherUser || !answered)
            return;
        const auto answer = std::exchange(answered, nullptr);
        for (const Lock& lock : *locks) {
            if (counts(lock, *ownBlockLocksCount)) {
                answer(PowerAnswer::blockedBy(lock.who.toStdString(), lock.why.toStdString()));
                return;
            }
        }
        answer(*otherUser ? PowerAnswer::refused(PowerRefusal::OtherUserLoggedIn)
                          : PowerAnswer::refused(verdict));
    }
};

// ListInhibitors: a(ssssuu) what, who, why, mode, uid, pid. The locks on shutting down
// of a blocking mode, in logind's order ("delay" only holds it up a few seconds).
QList<Lock> shutdownLocks(const QDBusMessage& reply)
{
    QList<Lock> locks;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return locks;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(ssssuu)"))
        return locks;
    list.beginArray();
    while (!list.atEnd()) {
        QString what;
        Lock lock;
        uint pid = 0;
        list.beginStructure();
        list >> what >> lock.who >> lock.why >> lock.mode >> lock.uid >> pid;
        list.endStructure();
        if ((lock.mode == QLatin1String("block") || lock.mode == QLatin1String("block-weak")) &&
            what.split(QLatin1Char(':')).contains(QLatin1String("shutdown")))
            locks.append(lock);
    }
    list.endArray();
    return locks;
}

// ListSessions: a(susso) id, uid, user name, seat, path. The sessions of other users.
QList<QDBusObjectPath> otherUsersSessions(const QDBusMessage& reply)
{
    QList<QDBusObjectPath> paths;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return paths;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(susso)"))
        return paths;
    list.beginArray();
    while (!list.atEnd()) {
        QString id, name, seat;
        uint uid = 0;
        QDBusObjectPath path;
        list.beginStructure();
        list >> id >> uid >> name >> seat >> path;
        list.endStructure();
        if (uid != callerUid())
            paths.append(path);
    }
    list.endArray();
    return paths;
}

// The string inside a Properties.Get reply; none for an error or any other type.
std::optional<QString> stringProperty(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant argument = reply.arguments().constFirst();
    if (argument.metaType() != QMetaType::fromType<QDBusVariant>())
        return std::nullopt;
    const QVariant value = argument.value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return value.toString();
}

int leftMs(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1));
}

// Another user is logged in as logind counts it: a session of class "user" of another
// user. Greeters, lock screens, background jobs and the service managers of lingering
// users (who appear among the users without any session) do not count.
void findOtherUser(const std::shared_ptr<Findings>& findings, const QDeadlineTimer& deadline)
{
    logind::call(QStringLiteral("ListSessions"), {}, leftMs(deadline),
                 [findings, deadline](const QDBusMessage& reply) {
                     const QList<QDBusObjectPath> sessions = otherUsersSessions(reply);
                     if (sessions.isEmpty()) {
                         findings->otherUser = false;
                         findings->answerWhenComplete();
                         return;
                     }
                     struct Count {
                         qsizetype left = 0;
                         bool user = false;
                     };
                     auto count = std::make_shared<Count>(Count{sessions.size(), false});
                     for (const QDBusObjectPath& session : sessions) {
                         logind::getProperty(
                             session.path(), kSessionInterface, QStringLiteral("Class"),
                             leftMs(deadline), [findings, count](const QDBusMessage& answer) {
                                 count->user = count->user ||
                                               stringProperty(answer) == QStringLiteral("user");
                                 if (--count->left > 0)
                                     return;
                                 findings->otherUser = count->user;
                                 findings->answerWhenComplete();
                             });
                     }
                 });
}

void findCause(PowerRefusal verdict, const QDeadlineTimer& deadline, PowerAnswered answered)
{
    auto findings = std::make_shared<Findings>();
    findings->verdict = verdict;
    findings->answered = std::move(answered);
    logind::call(QStringLiteral("ListInhibitors"), {}, leftMs(deadline),
                 [findings](const QDBusMessage& reply) {
                     findings->locks = shutdownLocks(reply);
                     findings->answerWhenComplete();
                 });
    // logind tells no version of its own; the property that came with "block-weak" in
    // systemd 257 tells whether a user's own "block" locks count.
    logind::getProperty(kManagerPath, kManagerInterface, QStringLiteral("BlockWeakInhibited"),
                        leftMs(deadline), [findings](const QDBusMessage& reply) {
                            findings->ownBlockLocksCount = stringProperty(reply).has_value();
                            findings->answerWhenComplete();
                        });
    findOtherUser(findings, deadline);
}

} // namespace

void checkShutdown(int powerAction, PowerAnswered answered)
{
    const QDeadlineTimer deadline(kCheckLimitMs);
    logind::call(powerAction == 0 ? QStringLiteral("CanPowerOff") : QStringLiteral("CanReboot"), {},
                 kCheckLimitMs,
                 [deadline, answered = std::move(answered)](const QDBusMessage& reply) mutable {
                     if (reply.type() != QDBusMessage::ReplyMessage) {
                         answered(logind::answerOfError(reply));
                         return;
                     }
                     const QString verdict = reply.arguments().value(0).toString();
                     if (verdict == QLatin1String("yes")) {
                         answered(PowerAnswer::accepted());
                         return;
                     }
                     findCause(verdict == QLatin1String("challenge")
                                   ? PowerRefusal::NeedsAdministrator
                                   : PowerRefusal::NotPermitted,
                               deadline, std::move(answered));
                 });
}

} // namespace nocturo::platform
