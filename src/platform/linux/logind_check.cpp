// The question at Start: CanPowerOff / CanReboot, asked of systemd-logind without
// waiting. logind runs the same checks there as for the request itself, without asking
// anyone, and answers "yes", "challenge" (an administrator's password would be needed),
// "no" or "na". When it is not "yes", its lists tell the usual cause: a program of
// another user holding a lock that blocks shutting down, or another user's session.

#include "logind_call.h"
#include "platform.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDeadlineTimer>

#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>

namespace nocturo::platform {

namespace {

// How long Start's question may take in all, the lists included.
constexpr int kCheckLimitMs = 5'000;
// Below this, accounts belong to the system (the login screen's among them), not people.
constexpr uint kFirstPersonUid = 1000;

struct Blocker {
    std::string program;
    std::string reason;
};

// What the lists said; each stays empty until its answer came (or failed).
struct Findings {
    PowerRefusal verdict = PowerRefusal::NotPermitted;
    std::optional<std::optional<Blocker>> blocker;
    std::optional<bool> otherUser;
    PowerAnswered answered;

    void answerWhenComplete()
    {
        if (!blocker || !otherUser || !answered)
            return;
        const auto answer = std::exchange(answered, nullptr);
        if (*blocker)
            answer(PowerAnswer::blockedBy((*blocker)->program, (*blocker)->reason));
        else if (*otherUser)
            answer(PowerAnswer::refused(PowerRefusal::OtherUserLoggedIn));
        else
            answer(PowerAnswer::refused(verdict));
    }
};

// ListInhibitors: a(ssssuu) what, who, why, mode, uid, pid. The first "block" lock on
// shutting down held by another process.
std::optional<Blocker> blockingLock(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(ssssuu)"))
        return std::nullopt;
    std::optional<Blocker> found;
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        if (!found && mode == QLatin1String("block") &&
            what.split(QLatin1Char(':')).contains(QLatin1String("shutdown")) &&
            static_cast<qint64>(pid) != QCoreApplication::applicationPid())
            found = Blocker{who.toStdString(), why.toStdString()};
    }
    list.endArray();
    return found;
}

// ListUsers: a(uso) uid, name, path. Another person than this process's user.
bool otherUserLoggedIn(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(uso)"))
        return false;
    bool other = false;
    list.beginArray();
    while (!list.atEnd()) {
        uint uid = 0;
        QString name;
        QDBusObjectPath path;
        list.beginStructure();
        list >> uid >> name >> path;
        list.endStructure();
        if (uid != getuid() && (uid == 0 || uid >= kFirstPersonUid))
            other = true;
    }
    list.endArray();
    return other;
}

void findCause(PowerRefusal verdict, const QDeadlineTimer& deadline, PowerAnswered answered)
{
    auto findings = std::make_shared<Findings>();
    findings->verdict = verdict;
    findings->answered = std::move(answered);
    const int leftMs = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1));
    logind::call(QStringLiteral("ListInhibitors"), {}, leftMs,
                 [findings](const QDBusMessage& reply) {
                     findings->blocker = blockingLock(reply);
                     findings->answerWhenComplete();
                 });
    logind::call(QStringLiteral("ListUsers"), {}, leftMs, [findings](const QDBusMessage& reply) {
        findings->otherUser = otherUserLoggedIn(reply);
        findings->answerWhenComplete();
    });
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
