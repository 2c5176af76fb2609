#pragma once
// One notification at a time on the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Every call is sent without
// waiting for its answer: a service that is slow, hung or absent never holds up the
// program's events. The answers arrive as events later, or never.

#include <QDBusContext>
#include <QImage>
#include <QObject>
#include <QString>

class BusNameOwner;

class DesktopNotification : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit DesktopNotification(QObject* parent = nullptr);
    // Takes the notification back.
    ~DesktopNotification() override;

    // Asks the service what it can do, then shows a critical notification with the
    // icon; where the service has actions, a click on it and a button "Chiudi". A
    // notification still out is replaced. When no service answers in time, or it
    // refuses the notification, unavailable() follows instead.
    void show(const QString& title, const QString& text, const QImage& icon);
    // Takes the notification back, also one whose show is still on its way.
    void withdraw();

signals:
    // The user clicked the notification (its default action).
    void clicked();
    // The user chose its button "Chiudi".
    void closeChosen();
    // No service answered: the caller shows the notice some other way.
    void unavailable(const QString& title, const QString& text);

private:
    // True when the signal being handled comes from the server that owns the name now.
    [[nodiscard]] bool fromServer() const;
    void notify(const QString& title, const QString& text, const QImage& icon, bool withActions,
                quint64 generation);
    void close(uint id);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

private:
    // The owner of the server's name: its signals alone count (none without a bus).
    BusNameOwner* server_ = nullptr;
    // Counts shows and withdrawals: an answer to an older one is out of date.
    quint64 generation_ = 0;
    // The notification that is out (0: none, or not yet known).
    uint id_ = 0;
};
