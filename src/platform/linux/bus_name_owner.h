#pragma once
// The present owner (a unique name) of a well-known bus name, learnt without waiting and
// followed as it changes.
//
// A peer sends its signals from its unique name. Matching them by its well-known name,
// or even by a unique name, has Qt ask the bus daemon for the owner and wait for the
// answer (only "" and the bus daemon's own name are spared that), and the answer to a
// method call cannot tell the sender either: Qt 6.8 leaves QDBusMessage::service() of a
// reply empty. So a receiver matches the peer's signals from every sender ("") and keeps
// only those whose sender, QDBusContext::message().service(), is owner().

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

class BusNameOwner : public QObject {
    Q_OBJECT
public:
    // Asks for the owner at once; nothing when the bus is not connected.
    BusNameOwner(QDBusConnection bus, QString name, QObject* parent = nullptr);

    // Empty while the name has no owner, or its owner is not known yet.
    [[nodiscard]] const QString& owner() const { return owner_; }
    // True when the message, a signal being handled, was sent by the owner.
    [[nodiscard]] bool sent(const QDBusMessage& message) const;

private slots:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    QString name_;
    QString owner_;
    // Counts the changes announced: the answer to the first question is out of date once
    // one came.
    quint64 changes_ = 0;
};
