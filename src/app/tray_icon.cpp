#include "tray_icon.h"

#include "notification_area.h"
#include "status_notifier_entry.h"
#include "xembed_icon.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#endif

namespace {

// How the icon reaches the user.
enum class TrayKind {
    // The program's own widget, docked in the tray; it gets the X mouse events.
    XEmbed,
    // The host draws the icon and its menu and calls Activate, SecondaryActivate or
    // ContextMenu; there is no double click in that protocol.
    StatusNotifierItem,
    // The Windows shell reports double clicks and the menu button itself.
    WindowsShell,
};

#ifndef Q_OS_WIN
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Keeps a StatusNotifierItem of this process in the host's list. Qt registers the item
// when the icon shows and once more whenever a watcher takes its bus name; but a
// watcher may take the name before it serves its object (status-notifier-watcher,
// which gtk-sni-tray uses, does), refuses that one call, and Qt never tries again: the
// icon stays out of the restarted tray for good, and with it the way back to a hidden
// window. So the watcher is asked at once, on the connection Qt registered on, whether
// it lists an item of this process. A question refused as well tells that Qt's
// registration was refused: once the watcher answers without the item, the icon is
// registered again. A question answered tells that Qt's registration reached a watcher
// that serves: a busy desktop may take seconds to list the item, and registering again
// meanwhile would show two icons, so the keeper waits long before it does. It registers
// again at most once while the list holds an entry it cannot tell the owner of (a
// watcher might write its entries in a form of its own).
//
// The watcher may start serving between Qt's call and the keeper's question, which it
// then answers: the refusal would only show after the long wait. Qt reports the
// refusal of its call as a warning and nowhere else: no public API tells of it, so the
// keeper reads Qt's warnings for their words (e2e_sni_entry_forms fails when Qt's words
// or its way change); should they change, the long wait still brings the icon back.
class ItemRegistrationKeeper final : public QObject {
public:
    explicit ItemRegistrationKeeper(std::function<void()> registerAgain)
        : registerAgain_(std::move(registerAgain)),
          watcher_(kWatcherService, QDBusConnection::sessionBus(),
                   QDBusServiceWatcher::WatchForRegistration)
    {
        current_ = this;
        static const QtMessageHandler previous = qInstallMessageHandler(&readQtMessage);
        previousHandler_ = previous;
        pause_.setSingleShot(true);
        pause_.setInterval(kPauseMs);
        connect(&pause_, &QTimer::timeout, this, &ItemRegistrationKeeper::askWatcher);
        connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this,
                &ItemRegistrationKeeper::check);
    }

    // Qt has just registered the item, or is doing so for a new watcher. The watcher is
    // asked now, then after each pause a bounded number of times (a watcher that never
    // answers gets no endless calls).
    void check()
    {
        questionsLeft_ = kQuestions;
        registrationsLeft_ = kRegistrations;
        firstQuestion_ = true;
        // A refusal reported a moment ago belongs to the registration this check is for.
        refused_ = refusedAt_.isValid() && refusedAt_.elapsed() < kFreshRefusalMs;
        ++round_;
        sinceRegistration_.start();
        pause_.stop();
        askWatcher();
    }

private:
    static constexpr int kPauseMs = 500;
    static constexpr int kQuestions = 30;
    static constexpr int kRegistrations = 3;
    // How long a watcher that took the registration may take to list the item.
    static constexpr qint64 kListingPatienceMs = 10000;
    static constexpr qint64 kFreshRefusalMs = 2000;

    static void readQtMessage(QtMsgType type, const QMessageLogContext& context,
                              const QString& message)
    {
        if (message.startsWith(QLatin1String("QDBusTrayIcon encountered a D-Bus error")) &&
            QThread::currentThread() == qApp->thread() && current_)
            current_->registrationRefused();
        if (previousHandler_)
            previousHandler_(type, context, message);
    }

    // Qt's last registration was refused: the next answer without the item registers
    // again at once.
    void registrationRefused()
    {
        refused_ = true;
        refusedAt_.start();
        if (questionsLeft_ <= 0) {
            questionsLeft_ = kQuestions;
            pause_.start();
        }
    }

    void askWatcher()
    {
        if (questionsLeft_-- <= 0)
            return;
        auto message = QDBusMessage::createMethodCall(
            kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        message << kWatcherService << QStringLiteral("RegisteredStatusNotifierItems");
        const unsigned round = ++round_;
        auto* call =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this, call, round] {
            call->deleteLater();
            if (round != round_)
                return;
            const bool first = std::exchange(firstQuestion_, false);
            const QDBusPendingReply<QDBusVariant> reply = *call;
            if (reply.isError()) {
                // Not serving its object yet: neither was it for Qt's registration.
                refused_ = refused_ || first;
                pause_.start();
                return;
            }
            askOwners(reply.value().variant().toStringList(), round);
        });
    }

    struct Listing {
        bool thisProcess = false;
        // An entry that names no bus name, or one that nobody owns.
        bool unknownOwner = false;
        int questionsLeft = 0;
    };

    // Asks the bus which process owns each entry's bus name, all at once and without
    // waiting; the listing is judged when the last answer is in.
    void askOwners(const QStringList& items, unsigned round)
    {
        auto listing = std::make_shared<Listing>();
        QStringList services;
        for (const QString& item : items) {
            // Qt's item has a bus connection of its own, and a well-known name on it.
            const QString service =
                QString::fromStdString(nocturo::statusNotifierItemBusName(item.toStdString()));
            if (service.isEmpty())
                listing->unknownOwner = true;
            else
                services << service;
        }
        listing->questionsLeft = static_cast<int>(services.size());
        if (services.isEmpty()) {
            judge(*listing);
            return;
        }
        const auto self = static_cast<uint>(QCoreApplication::applicationPid());
        for (const QString& service : services) {
            auto message = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("GetConnectionUnixProcessID"));
            message << service;
            auto* call =
                new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
            connect(call, &QDBusPendingCallWatcher::finished, this,
                    [this, call, round, listing, self] {
                        call->deleteLater();
                        const QDBusPendingReply<uint> owner = *call;
                        if (owner.isError())
                            listing->unknownOwner = true;
                        else if (owner.value() == self)
                            listing->thisProcess = true;
                        if (--listing->questionsLeft == 0 && round == round_)
                            judge(*listing);
                    });
        }
    }

    void judge(const Listing& listing)
    {
        if (listing.thisProcess)
            return;
        if (listing.unknownOwner)
            registrationsLeft_ = std::min(registrationsLeft_, 1);
        const bool due = refused_ || sinceRegistration_.elapsed() >= kListingPatienceMs;
        if (due && registrationsLeft_ > 0) {
            --registrationsLeft_;
            refused_ = false;
            registerAgain_();
            sinceRegistration_.start();
        }
        pause_.start();
    }

    std::function<void()> registerAgain_;
    QDBusServiceWatcher watcher_;
    QTimer pause_;
    QElapsedTimer sinceRegistration_;
    QElapsedTimer refusedAt_;
    static inline QPointer<ItemRegistrationKeeper> current_;
    static inline QtMessageHandler previousHandler_ = nullptr;
    int questionsLeft_ = 0;
    int registrationsLeft_ = 0;
    // Answers to a round of questions before the latest one are stale.
    unsigned round_ = 0;
    bool firstQuestion_ = false;
    // Qt's registration met a watcher that did not serve yet.
    bool refused_ = false;
};
#endif

class SystemTrayIcon final : public TrayIcon {
public:
    SystemTrayIcon()
    {
#ifndef Q_OS_WIN
        connect(&area_, &NotificationAreaWatch::changed, this, &SystemTrayIcon::follow);
        grace_.setSingleShot(true);
        grace_.setInterval(kReturnGraceMs);
        connect(&grace_, &QTimer::timeout, this, [this] { setPresence(Presence::Absent); });
        connect(&balloon_, &TrayBalloon::clicked, this, &TrayIcon::balloonClicked);
#endif
    }

    void add(const QIcon& picture, QMenu* menu) override
    {
        picture_ = picture;
        menu_ = menu;
        follow();
    }

    [[nodiscard]] Presence presence() const override
    {
        return presence_;
    }

    void showBalloon(const QString& title, const QString& text) override
    {
#ifndef Q_OS_WIN
        // Only beside the program's own XEmbed icon: for a StatusNotifierItem Qt would
        // hand the message to the notification service, the one that just failed.
        if (kind_ == TrayKind::XEmbed && docked_)
            balloon_.showNear(title, text, docked_->screenGeometry());
#else
        Q_UNUSED(title);
        Q_UNUSED(text);
#endif
    }

    void hideBalloon() override
    {
#ifndef Q_OS_WIN
        balloon_.hide();
#endif
    }

private:
#ifndef Q_OS_WIN
    // A panel that restarts (a shell restart, an extension switched off and on) is
    // given this long to come back before the icon counts as gone.
    static constexpr int kReturnGraceMs = 10000;
#endif

    // Makes the icon once a notification area can take it, then tells whether one
    // shows it.
    void follow()
    {
        if (picture_.isNull())
            return;
#ifdef Q_OS_WIN
        if (!icon_ && QSystemTrayIcon::isSystemTrayAvailable())
            makeIcon();
        setPresence(icon_ ? Presence::Present : Presence::Absent);
#else
        using Host = NotificationAreaWatch::Host;
        const Host host = area_.statusNotifierHost();
        // A host that shows StatusNotifierItems is preferred; an XEmbed tray (beside no
        // watcher, a watcher without a host, or one that does not answer) serves until
        // one registers. Both may come up together, one a moment before the other (GNOME's
        // AppIndicator extension brings a watcher and a tray for old icons): the icon then
        // moves to the host. Once a StatusNotifierItem, it stays one for the life of the
        // process, as Qt keeps its item.
        if (kind_ != TrayKind::StatusNotifierItem && host == Host::Registered) {
            balloon_.hide();
            docked_.reset();
            makeStatusNotifierItem();
        } else if (!kind_ && host != Host::Asking && area_.xembedTray()) {
            kind_ = TrayKind::XEmbed;
        }
        if (kind_ == TrayKind::XEmbed)
            dock();
        const bool shown = kind_ == TrayKind::XEmbed               ? docked_ != nullptr
                           : kind_ == TrayKind::StatusNotifierItem ? host == Host::Registered
                                                                   : false;
        if (shown) {
            grace_.stop();
            setPresence(Presence::Present);
        } else if (presence_ == Presence::Present) {
            if (!grace_.isActive())
                grace_.start();
        } else if (host != Host::Asking) {
            setPresence(Presence::Absent);
        }
#endif
    }

#ifndef Q_OS_WIN
    // Docks a new icon in the tray there is now, whenever it is another than the one the
    // icon is in: a tray that restarts takes only new windows. Without a tray the icon is
    // taken away, or it would stay on the screen where the old tray left it.
    void dock()
    {
        const quint32 tray = area_.xembedTrayWindow();
        if (docked_ && docked_->tray() == tray)
            return;
        docked_.reset();
        if (tray == 0)
            return;
        docked_ = std::make_unique<XEmbedIcon>(picture_, tray, area_.xembedTrayHasAlpha());
        connect(docked_.get(), &XEmbedIcon::restoreRequested, this, &TrayIcon::restoreRequested);
        connect(docked_.get(), &XEmbedIcon::menuRequested, this, &TrayIcon::menuRequested);
    }

    // Qt shows the icon as a StatusNotifierItem when a watcher with a registered host is
    // on the bus, on every Qt 6; it keeps that for the icon's life.
    void makeStatusNotifierItem()
    {
        kind_ = TrayKind::StatusNotifierItem;
        makeIcon();
        // The host draws the exported menu itself, at its right button.
        icon_->setContextMenu(menu_);
        // Hidden and shown again, Qt's icon registers anew, on a new connection.
        registration_ = std::make_unique<ItemRegistrationKeeper>([this] {
            icon_->hide();
            icon_->show();
        });
        registration_->check();
    }
#endif

    void makeIcon()
    {
        icon_ = std::make_unique<QSystemTrayIcon>();
        connect(icon_.get(), &QSystemTrayIcon::activated, this, &SystemTrayIcon::onActivated);
        icon_->setIcon(picture_);
        icon_->show();
#ifdef Q_OS_WIN
        kind_ = TrayKind::WindowsShell;
#endif
    }

    void setPresence(Presence presence)
    {
        if (presence == presence_)
            return;
        presence_ = presence;
        emit presenceChanged();
    }

    void onActivated(QSystemTrayIcon::ActivationReason reason)
    {
        switch (reason) {
        case QSystemTrayIcon::DoubleClick:
            // Only the shell reports these.
            emit restoreRequested();
            break;
        case QSystemTrayIcon::Trigger:
            // A StatusNotifierItem host's activation (the user's click there) stands
            // in for the double click it cannot report. The shell's Trigger is the
            // first click of a double click, or a single click: nothing.
            if (kind_ == TrayKind::StatusNotifierItem)
                emit restoreRequested();
            break;
        case QSystemTrayIcon::Context:
            // The shell's menu button, or a host that asks for the menu instead of
            // drawing the exported one.
            emit menuRequested();
            break;
        case QSystemTrayIcon::MiddleClick:
        case QSystemTrayIcon::Unknown:
            break;
        }
    }

    QIcon picture_;
    QMenu* menu_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::optional<TrayKind> kind_;
    Presence presence_ = Presence::Unknown;
#ifndef Q_OS_WIN
    NotificationAreaWatch area_;
    QTimer grace_;
    std::unique_ptr<XEmbedIcon> docked_;
    TrayBalloon balloon_;
    std::unique_ptr<ItemRegistrationKeeper> registration_;
#endif
};

} // namespace

std::unique_ptr<TrayIcon> makeSystemTrayIcon()
{
    return std::make_unique<SystemTrayIcon>();
}
