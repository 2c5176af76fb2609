#include "bus_name_owner.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace {

const QString kBusDaemon = QStringLiteral("org.freedesktop.DBus");
const QString kBusDaemonPath = QStringLiteral("/org/freedesktop/DBus");

} // namespace

BusNameOwner::BusNameOwner(QDBusConnection bus, QString name, QObject* parent)
    : QObject(parent), name_(std::move(name))
{
    if (!bus.isConnected())
        return;
    // Subscribed before asking: a change after the question is announced after its
    // answer, on the one connection.
    bus.connect(kBusDaemon, kBusDaemonPath, kBusDaemon, QStringLiteral("NameOwnerChanged"), {name_},
                QString(), this, SLOT(onNameOwnerChanged(QString, QString, QString)));
    QDBusMessage question = QDBusMessage::createMethodCall(kBusDaemon, kBusDaemonPath, kBusDaemon,
                                                           QStringLiteral("GetNameOwner"));
    question << name_;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(question), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A change announced meanwhile said as much as this answer, or more.
        if (changes_ != 0)
            return;
        const QDBusPendingReply<QString> reply = *watcher;
        // No owner, or an answer of the wrong kind: nobody's signals count.
        owner_ = reply.isError() ? QString() : reply.value();
    });
}

bool BusNameOwner::sent(const QDBusMessage& message) const
{
    return !owner_.isEmpty() && message.service() == owner_;
}

void BusNameOwner::onNameOwnerChanged(const QString& name, const QString& /*oldOwner*/,
                                      const QString& newOwner)
{
    if (name != name_)
        return;
    ++changes_;
    owner_ = newOwner;
}
