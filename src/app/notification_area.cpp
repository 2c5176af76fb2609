#include "notification_area.h"

#include <QAbstractNativeEventFilter>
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
#include <QtGui/qguiapplication_platform.h>

#include "xcb_reply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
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

// The XEmbed tray: the owner of the tray selection of the program's screen, and whether
// it draws its icons in a visual with an alpha channel. A new tray announces itself with
// a MANAGER message to the root window (Qt listens to the root's structure events); one
// that ends destroys its window, which this watch listens to. Asked of the X server alone.
class XEmbedTrayWatch final : public QAbstractNativeEventFilter {
public:
    XEmbedTrayWatch(xcb_connection_t* connection, int screen, std::function<void()> changed)
        : connection_(connection), changed_(std::move(changed))
    {
        const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        const auto atoms = internAtoms<3>(
            connection_,
            {std::string_view(selection.constData(), static_cast<std::size_t>(selection.size())),
             "MANAGER", "_NET_SYSTEM_TRAY_VISUAL"});
        selection_ = atoms[0];
        manager_ = atoms[1];
        visualProperty_ = atoms[2];
        read();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~XEmbedTrayWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    XEmbedTrayWatch(const XEmbedTrayWatch&) = delete;
    XEmbedTrayWatch& operator=(const XEmbedTrayWatch&) = delete;

    [[nodiscard]] xcb_window_t owner() const { return owner_; }
    [[nodiscard]] bool alpha() const { return alpha_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        bool reread = false;
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = static_cast<const xcb_client_message_event_t*>(message);
            reread = client->type == manager_ && client->format == 32 &&
                     client->data.data32[1] == selection_;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            reread = owner_ != XCB_WINDOW_NONE &&
                     static_cast<const xcb_destroy_notify_event_t*>(message)->window == owner_;
            break;
        default:
            break;
        }
        if (reread) {
            const xcb_window_t before = owner_;
            read();
            // A tray that replaced another one at once needs the icon docked anew too.
            if (owner_ != before)
                changed_();
        }
        return false;
    }

private:
    void read()
    {
        const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
        if (owner != XCB_WINDOW_NONE && owner != owner_) {
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection_, owner, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection_);
            alpha_ = visualHasAlpha(owner);
        }
        owner_ = owner;
    }

    // The tray names the visual its icons are drawn in; one of depth 32 has an alpha
    // channel. A tray that names none takes icons in the screen's own visual.
    [[nodiscard]] bool visualHasAlpha(xcb_window_t owner) const
    {
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, owner, visualProperty_, XCB_ATOM_VISUALID, 0, 1),
            nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return false;
        const xcb_visualid_t visual =
            *static_cast<const xcb_visualid_t*>(xcb_get_property_value(reply.get()));
        for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screens.rem;
             xcb_screen_next(&screens)) {
            for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
                 xcb_depth_next(&depths)) {
                for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                     xcb_visualtype_next(&visuals)) {
                    if (visuals.data->visual_id == visual)
                        return depths.data->depth == 32;
                }
            }
        }
        return false;
    }

    xcb_connection_t* connection_;
    std::function<void()> changed_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_atom_t visualProperty_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    bool alpha_ = false;
};

NotificationAreaWatch::NotificationAreaWatch(QObject* parent)
    : QObject(parent), retry_(new QTimer(this))
{
    if (const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        int screen = 0;
        int display = 0;
        char* host = nullptr;
        // The screen Qt connected to: the one DISPLAY names.
        if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
            screen = 0;
        std::free(host);
        xcb_connection_t* connection = x11->connection();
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
                    ++question_;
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
    const unsigned question = ++question_;
    auto* call = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(message, kAnswerMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call, question] {
        call->deleteLater();
        if (question != question_)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *call;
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
    });
}

void NotificationAreaWatch::setHost(Host host)
{
    if (host == host_)
        return;
    host_ = host;
    emit changed();
}
