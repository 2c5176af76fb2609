/*
 * Turns the locks an armed schedule wants into D-Bus calls, and logind's sleep signal into two Qt
 * signals. hold() passes the wanted state to four holders, each of which compares it with what it
 * has or is waiting for and then asks, releases or does nothing. Replies come later through the
 * event loop, so each holder keeps a wanted flag and a pending flag and decides what to do with a
 * reply when it arrives. The logind holders go through the shared system bus queue, while the
 * other two use the session bus directly.
 */
#include "system_sleep.h"

#include "bus_name_owner.h"
#include "system_bus.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace systembus = nocturo::platform::systembus;

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

const QString kPowerManagement = QStringLiteral("org.freedesktop.PowerManagement");
const QString kPowerManagementPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString kPowerManagementInhibit = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// "suspend" among the portal's inhibit flags.
constexpr uint kPortalInhibitSuspend = 4;

// How long a lock may take to come; a later answer is let go unused by D-Bus itself.
constexpr int kCallTimeoutMs = 10'000;

} // namespace

// The order of the modes is the order of the attempts. delay_ has a single mode, so it has nothing
// to fall back to.
SystemSleep::SystemSleep(QObject* parent)
    : QObject(parent), block_(*this, {QStringLiteral("block-weak"), QStringLiteral("block")}),
      delay_(*this, {QStringLiteral("delay")}), portal_(*this), powerManagement_(*this)
{
}

SystemSleep::~SystemSleep()
{
    // Done in the body, while the four holders still exist to send their releases.
    hold({});
}

void SystemSleep::hold(const nocturo::SleepLocks& locks)
{
    // The announcements matter only to an armed schedule: the system bus is not even
    // connected before the first Start, so that nothing is added to the program's start.
    if (locks.idleSleep && !watching_) {
        // Set before the bus is there, so that a second hold() in the meantime does not queue a
        // second subscription. It is never cleared: the subscription outlasts the locks.
        watching_ = true;
        systembus::use(this, [this](QDBusConnection& bus) {
            if (!bus.isConnected())
                return;
            // Matched from every sender, and kept from logind's alone: naming logind
            // would have Qt ask the bus daemon for its owner and wait (see BusNameOwner).
            logind_ = new BusNameOwner(bus, kLogind, this);
            bus.connect(QString(), kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"),
                        this, SLOT(onPrepareForSleep(bool)));
        });
    }
    const QString reason = QString::fromStdString(locks.reason);
    // Safe to repeat with unchanged values: a holder that already has its lock, or awaits one,
    // sends nothing new.
    block_.want(locks.idleSleep, reason);
    portal_.want(locks.idleSleep, reason);
    powerManagement_.want(locks.idleSleep, reason);
    delay_.want(locks.delaySleep, reason);
}

void SystemSleep::onPrepareForSleep(bool start)
{
    // The order matters: message() is meaningful only during a call from D-Bus, so
    // calledFromDBus() is tested first. Until the bus has been handed over there is no logind_ to
    // compare the sender with, and the signal is dropped.
    if (logind_ == nullptr || !calledFromDBus() || !logind_->sent(message()))
        return;
    if (start)
        emit sleepAnnounced();
    else
        emit wakeAnnounced();
}

// --- logind ------------------------------------------------------------------

SystemSleep::LogindLock::LogindLock(SystemSleep& owner, QStringList modes)
    : owner_(owner), modes_(std::move(modes))
{
}

void SystemSleep::LogindLock::want(bool wanted, const QString& reason)
{
    // Stored even while a request is under way, because the later steps read these members rather
    // than copies. A new reason still gets into a message not yet built, but does not renew a lock
    // already held.
    wanted_ = wanted;
    reason_ = reason;
    if (!wanted) {
        // The lock holds until every copy of its descriptor is closed: this is the last.
        fd_ = QDBusUnixFileDescriptor();
        // pending_ stays as it is. If the lock is wanted again before the reply comes, that reply
        // is kept and no second call is made.
        return;
    }
    if (!fd_.isValid() && !pending_)
        request(modeIndex_);
}

void SystemSleep::LogindLock::request(int modeIndex)
{
    // Must precede use(), which runs the work at once when the bus is already there. That work may
    // clear the flag, and setting it afterwards would block every later attempt.
    pending_ = true;
    systembus::use(&owner_, [this, modeIndex](QDBusConnection& bus) { request(bus, modeIndex); });
}

void SystemSleep::LogindLock::request(QDBusConnection& bus, int modeIndex)
{
    // A call on a bus that is not connected would never be answered; nor is a lock
    // asked for that is no longer wanted once the bus is there.
    if (!bus.isConnected() || !wanted_) {
        pending_ = false;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Nocturo") << reason_ << modes_.at(modeIndex);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), &owner_);
    // The lambda points into a member of the owner, so the owner is the context: once it is gone,
    // the reply no longer runs this.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &owner_,
                     [this, modeIndex](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         pending_ = false;
                         // An answer of the wrong kind is an error here, and no lock.
                         const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                         if (reply.isError()) {
                             // A logind before systemd 257 knows no "block-weak".
                             if (reply.error().type() == QDBusError::InvalidArgs &&
                                 modeIndex + 1 < modes_.size()) {
                                 // For block_, index 0 gives 0 + 1 < 2, so "block" is tried next;
                                 // a failure at index 1 gives 2 < 2 and ends there. The index is
                                 // kept even when the lock is no longer wanted, so later requests
                                 // start with the mode that follows the rejected one.
                                 modeIndex_ = modeIndex + 1;
                                 if (wanted_)
                                     request(modeIndex_);
                             }
                             return;
                         }
                         // Unwanted by now, it goes with the reply.
                         if (wanted_)
                             fd_ = reply.value();
                     });
}

// --- The portal --------------------------------------------------------------

void SystemSleep::PortalInhibition::want(bool wanted, const QString& reason)
{
    wanted_ = wanted;
    if (!wanted) {
        // An empty path means nothing is held. A request still under way has no path yet, and its
        // reply handler closes it instead.
        if (!request_.path().isEmpty())
            close(request_);
        request_ = QDBusObjectPath();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no bus, pending_ stays false, so the next want(true) tries again.
    if (!request_.path().isEmpty() || pending_ || !bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
        QStringLiteral("Inhibit"));
    call << QString() << kPortalInhibitSuspend << QVariantMap{{QStringLiteral("reason"), reason}};
    pending_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), &owner_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &owner_,
                     [this](QDBusPendingCallWatcher* finished) {
                         // Deleted later because this runs inside the watcher's own signal.
                         finished->deleteLater();
                         pending_ = false;
                         const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                         if (reply.isError())
                             return;
                         // Tests the wish as it is now, not as it was when the call was sent.
                         if (wanted_)
                             request_ = reply.value();
                         else
                             close(reply.value());
                     });
}

void SystemSleep::PortalInhibition::close(const QDBusObjectPath& request)
{
    // Addressed to the request's own object, not the portal's, and sent without awaiting a reply.
    QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
        kPortal, request.path(), QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Close")));
}

// --- org.freedesktop.PowerManagement ------------------------------------------

void SystemSleep::PowerManagementInhibition::want(bool wanted, const QString& reason)
{
    wanted_ = wanted;
    if (!wanted) {
        // Tests whether there is a cookie, not its value, so a cookie of 0 is released as well.
        if (cookie_)
            release(*cookie_);
        cookie_.reset();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (cookie_ || pending_ || !bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPowerManagement, kPowerManagementPath, kPowerManagementInhibit, QStringLiteral("Inhibit"));
    call << QStringLiteral("Nocturo") << reason;
    pending_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), &owner_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &owner_,
                     [this](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         pending_ = false;
                         // A reply that does not carry a uint counts as an error, leaving no
                         // cookie and the way open for another try.
                         const QDBusPendingReply<uint> reply = *finished;
                         if (reply.isError())
                             return;
                         if (wanted_)
                             cookie_ = reply.value();
                         else
                             release(reply.value());
                     });
}

void SystemSleep::PowerManagementInhibition::release(uint cookie)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPowerManagement, kPowerManagementPath,
                                       kPowerManagementInhibit, QStringLiteral("UnInhibit"));
    call << cookie;
    // sessionBus() is one shared connection, so the release comes from the same sender that took
    // the inhibition.
    QDBusConnection::sessionBus().send(call);
}
