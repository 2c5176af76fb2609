#pragma once
// The computer's sleep as the program meets it on Linux: the locks that keep an armed
// schedule's computer from sleeping for idleness, and the system's announcements of a
// sleep and of the wake.
//
// - systemd-logind (system bus): a "sleep" lock of mode "block-weak" (systemd 257 and
//   later), or "block" where logind does not know that mode. Neither refuses the
//   user's own suspend (before 257 a "block" lock is not enforced against its owner;
//   from 257 it would be, and "block-weak" is not); both hold off logind's own idle
//   action and the sleeps other users ask for, and KDE's power manager honours a
//   "block" one as well. While armed, also a "delay" lock on "sleep", so that
//   PrepareForSleep(true) is seen before the sleep.
// - the desktop portal (session bus), org.freedesktop.portal.Inhibit with the flag
//   "suspend": GNOME's and KDE's power managers honour it.
// - org.freedesktop.PowerManagement.Inhibit (session bus): Xfce's power manager honours
//   that one alone (KDE's as well).
// Every call is sent without waiting, and the system bus is reached on a thread of its
// own (system_bus.h): a bus, login manager or portal that does not answer
// holds up nothing, and a lock that comes back after it is no longer wanted is let go
// at once. Everything held is let go when this object goes.

#include "sleep_guard.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class BusNameOwner;

class SystemSleep : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit SystemSleep(QObject* parent = nullptr);
    ~SystemSleep() override;

    // Takes what is wanted and not held, lets go of what is held and not wanted.
    void hold(const nocturo::SleepLocks& locks);

signals:
    void sleepAnnounced();
    void wakeAnnounced();

private slots:
    void onPrepareForSleep(bool start);

private:
    // One logind lock on "sleep", tried in the given modes in turn.
    class LogindLock {
    public:
        LogindLock(SystemSleep& owner, QStringList modes);
        void want(bool wanted, const QString& reason);

    private:
        // Once the system bus is there (see system_bus.h).
        void request(int modeIndex);
        void request(QDBusConnection& bus, int modeIndex);

        SystemSleep& owner_;
        QStringList modes_;
        int modeIndex_ = 0;
        bool wanted_ = false;
        bool pending_ = false;
        QString reason_;
        QDBusUnixFileDescriptor fd_;
    };

    // The portal's inhibition of suspend.
    class PortalInhibition {
    public:
        explicit PortalInhibition(SystemSleep& owner) : owner_(owner) {}
        void want(bool wanted, const QString& reason);

    private:
        static void close(const QDBusObjectPath& request);

        SystemSleep& owner_;
        bool wanted_ = false;
        bool pending_ = false;
        QDBusObjectPath request_;
    };

    bool watching_ = false;
    // The owner of logind's name, once the system bus is there: its announcements alone
    // count.
    BusNameOwner* logind_ = nullptr;
    // org.freedesktop.PowerManagement's inhibition, known by its cookie.
    class PowerManagementInhibition {
    public:
        explicit PowerManagementInhibition(SystemSleep& owner) : owner_(owner) {}
        void want(bool wanted, const QString& reason);

    private:
        static void release(uint cookie);

        SystemSleep& owner_;
        bool wanted_ = false;
        bool pending_ = false;
        std::optional<uint> cookie_;
    };

    LogindLock block_;
    LogindLock delay_;
    PortalInhibition portal_;
    PowerManagementInhibition powerManagement_;
};
