#include "desktop_notification.h"

#include "bus_name_owner.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

const QString kDefaultAction = QStringLiteral("default");
const QString kCloseAction = QStringLiteral("chiudi");

// How long the service may take to say what it can do (and to be started by the bus,
// where it is started on demand) before the notice goes the other way.
constexpr int kCapabilitiesTimeoutMs = 5000;

constexpr uchar kUrgencyCritical = 2;

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// The "image-data" hint: width, height, rowstride, alpha, bits per sample, channels,
// RGBA bytes. It shows the icon where no icon theme knows the program's name.
QDBusArgument imageData(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument argument;
    argument.beginStructure();
    argument << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true
             << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(image.constBits()),
                           static_cast<int>(image.sizeInBytes()));
    argument.endStructure();
    return argument;
}

} // namespace

DesktopNotification::DesktopNotification(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The server's signals are taken from every sender, and those of anyone but the
    // name's owner dropped (see BusNameOwner): the server's owner is followed as it
    // changes, also when it is started, or replaced, after the program.
    server_ = new BusNameOwner(bus, kService, this);
    bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

DesktopNotification::~DesktopNotification()
{
    withdraw();
}

bool DesktopNotification::fromServer() const
{
    return server_ != nullptr && calledFromDBus() && server_->sent(message());
}

void DesktopNotification::show(const QString& title, const QString& text, const QImage& icon)
{
    const quint64 generation = ++generation_;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // No session bus at all: a call on it would never be answered, not even
        // with an error.
        emit unavailable(title, text);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(call(QStringLiteral("GetCapabilities")), kCapabilitiesTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation, title, text, icon] {
                watcher->deleteLater();
                if (generation != generation_)
                    return; // withdrawn, or shown anew, meanwhile
                const QDBusPendingReply<QStringList> reply = *watcher;
                if (reply.isError()) {
                    emit unavailable(title, text);
                    return;
                }
                notify(title, text, icon, reply.value().contains(QStringLiteral("actions")),
                       generation);
            });
}

void DesktopNotification::notify(const QString& title, const QString& text, const QImage& icon,
                                 bool withActions, quint64 generation)
{
    QStringList actions;
    if (withActions)
        actions << kDefaultAction << QStringLiteral("Apri") << kCloseAction
                << QStringLiteral("Chiudi");
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("nocturo"));
    if (!icon.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(imageData(icon)));
    QDBusMessage message = call(QStringLiteral("Notify"));
    // Replacing the one still out keeps a single notification on the screen.
    message << QStringLiteral("Nocturo") << id_ << QStringLiteral("nocturo") << title << text
            << actions << hints << 0;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation, title, text] {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    if (generation == generation_)
                        emit unavailable(title, text); // refused
                    return;
                }
                if (generation != generation_) {
                    close(reply.value()); // withdrawn before the service answered
                    return;
                }
                id_ = reply.value();
            });
}

void DesktopNotification::withdraw()
{
    ++generation_;
    if (id_ != 0)
        close(id_);
    id_ = 0;
}

void DesktopNotification::close(uint id)
{
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << id;
    // No service is started just to take a notice back, and no answer is awaited.
    message.setAutoStartService(false);
    QDBusConnection::sessionBus().send(message);
}

void DesktopNotification::onActionInvoked(uint id, const QString& action)
{
    if (!fromServer() || id == 0 || id != id_)
        return;
    if (action == kDefaultAction)
        emit clicked();
    else if (action == kCloseAction)
        emit closeChosen();
}

void DesktopNotification::onNotificationClosed(uint id, uint /*reason*/)
{
    if (fromServer() && id != 0 && id == id_)
        id_ = 0;
}
