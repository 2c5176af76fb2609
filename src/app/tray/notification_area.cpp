#include "notification_area.h"

#include "x11_connection.h"
#include "xembed_tray_watch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// A watcher that has not answered by then is taken as unresponsive; it is asked again
// after the pauses below (the last one repeated for good), and at once when it says a
// host registered, or when it leaves and comes back.
constexpr int kAnswerMs = 5000;
constexpr std::array<int, 4> kSilentPausesMs{5000, 10000, 20000, 60000};
// A watcher may own its bus name a moment before it serves its object.
constexpr int kRetryMs = 250;
constexpr int kRetries = 20;

} // namespace

NotificationAreaWatch::NotificationAreaWatch(QObject* parent)
    : QObject(parent), retry_(new QTimer(this))
{
    if (xcb_connection_t* connection = qtX11Connection()) {
        int screen = 0;
        int display = 0;
        char* host = nullptr;
        // The screen Qt connected to: the one DISPLAY names.
        if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
            screen = 0;
        std::free(host);
        xembed_ = std::make_unique<XEmbedTrayWatch>(connection, screen, [this] {
            // Reported from the event loop: the event filter is no place to dock an icon.
            QTimer::singleShot(0, this, &NotificationAreaWatch::changed);
        });
    }

    retry_->setSingleShot(true);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, &NotificationAreaWatch::askWatcher);
    askSilentAgain_ = new QTimer(this);
    askSilentAgain_->setSingleShot(true);
    connect(askSilentAgain_, &QTimer::timeout, this, &NotificationAreaWatch::askWatcher);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // No session bus: no StatusNotifierItem host can exist.
        host_ = Host::None;
        return;
    }
    watcherOwner_ = new QDBusServiceWatcher(kWatcherService, bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcherOwner_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    delete pending_;
                    pending_ = nullptr;
                    retry_->stop();
                    askSilentAgain_->stop();
                    setHost(Host::None);
                } else {
                    retriesLeft_ = kRetries;
                    askWatcher();
                }
            });
    // Matched by path and interface alone: naming the watcher's service here would make
    // Qt look its owner up, waiting for the bus.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(QString(), kWatcherPath, kWatcherService, QString::fromLatin1(signal), this,
                    SLOT(askWatcher()));
    retriesLeft_ = kRetries;
    askWatcher();
}

NotificationAreaWatch::~NotificationAreaWatch() = default;

bool NotificationAreaWatch::xembedTray() const
{
    return xembedTrayWindow() != 0;
}

quint32 NotificationAreaWatch::xembedTrayWindow() const
{
    return xembed_ ? xembed_->owner() : 0;
}

unsigned NotificationAreaWatch::xembedTraySerial() const
{
    return xembed_ ? xembed_->serial() : 0;
}

bool NotificationAreaWatch::xembedTrayHasAlpha() const
{
    return xembed_ && xembed_->alpha();
}

void NotificationAreaWatch::askWatcher()
{
    auto message = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
    message << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that is not running is not started for this question.
    message.setAutoStartService(false);
    delete pending_;
    pending_ = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(message, kAnswerMs), this);
    connect(pending_, &QDBusPendingCallWatcher::finished, this,
            &NotificationAreaWatch::takeArrivedAnswer);
}

void NotificationAreaWatch::takeArrivedAnswer()
{
    // Only the latest question counts; its answer is taken once.
    if (pending_ == nullptr || !pending_->isFinished())
        return;
    const QDBusPendingReply<QDBusVariant> reply = *pending_;
    pending_->deleteLater();
    pending_ = nullptr;
    const bool silent = reply.isError() && (reply.error().type() == QDBusError::NoReply ||
                                            reply.error().type() == QDBusError::Timeout ||
                                            reply.error().type() == QDBusError::TimedOut);
    if (!silent) {
        askSilentAgain_->stop();
        silentAnswers_ = 0;
    }
    if (!reply.isError()) {
        setHost(reply.value().variant().toBool() ? Host::Registered : Host::None);
        return;
    }
    switch (reply.error().type()) {
    case QDBusError::UnknownObject:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownProperty:
        // Owns its name, but does not serve its object yet.
        if (retriesLeft_-- > 0) {
            retry_->start();
            return;
        }
        break;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut: {
        const auto pause = static_cast<std::size_t>(
            std::min<int>(silentAnswers_++, static_cast<int>(kSilentPausesMs.size()) - 1));
        askSilentAgain_->start(kSilentPausesMs.at(pause));
        setHost(Host::Unresponsive);
        return;
    }
    default:
        break;
    }
    setHost(Host::None);
}

void NotificationAreaWatch::setHost(Host host)
{
    if (host == host_)
        return;
    host_ = host;
    emit changed();
}
