#include "tray_icon.h"

#include "notification_area.h"
#include "status_notifier_registration.h"
#include "tray_balloon.h"
#include "xembed_icon.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <QTimer>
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

class SystemTrayIcon final : public TrayIcon {
public:
    SystemTrayIcon()
    {
#ifndef Q_OS_WIN
        connect(&area_, &NotificationAreaWatch::changed, this, &SystemTrayIcon::follow);
        grace_.setSingleShot(true);
        grace_.setInterval(kReturnGraceMs);
        connect(&grace_, &QTimer::timeout, this, &SystemTrayIcon::gracePassed);
#endif
    }

    void add(const QIcon& picture, QMenu* menu) override
    {
        picture_ = picture;
        menu_ = menu;
        follow();
    }

    void placeNow() override
    {
#ifndef Q_OS_WIN
        area_.takeArrivedAnswer();
        follow();
#endif
    }

    [[nodiscard]] Presence presence() const override
    {
        return presence_;
    }

    void showBalloon(const QString& title, const QString& text) override
    {
#ifndef Q_OS_WIN
        // Only beside the program's own XEmbed icon, once a tray shows it: for a
        // StatusNotifierItem Qt would hand the message to the notification service, the
        // one that just failed.
        if (kind_ == TrayKind::XEmbed && docked_ && docked_->inTray())
            balloon().showNear(title, text, docked_->screenGeometry());
#else
        Q_UNUSED(title);
        Q_UNUSED(text);
#endif
    }

    void hideBalloon() override
    {
#ifndef Q_OS_WIN
        if (balloon_)
            balloon_->hide();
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
        // moves to the host. A watcher that has left for good (gone, or without a host,
        // past the grace) gives the icon back to an XEmbed tray there is.
        if (kind_ != TrayKind::StatusNotifierItem && host == Host::Registered) {
            hideBalloon();
            docked_.reset();
            makeStatusNotifierItem();
        } else if (kind_ == TrayKind::StatusNotifierItem && host != Host::Registered &&
                   presence_ != Presence::Present && area_.xembedTray()) {
            leaveStatusNotifierItem();
        } else if (!kind_ && host != Host::Asking && area_.xembedTray()) {
            kind_ = TrayKind::XEmbed;
        }
        if (kind_ == TrayKind::XEmbed)
            dock();
        const bool shown = kind_ == TrayKind::XEmbed               ? docked_ && docked_->inTray()
                           : kind_ == TrayKind::StatusNotifierItem ? host == Host::Registered
                                                                   : false;
        // A tray is given as long to take the icon as a panel that restarts to come back:
        // one that has not taken it by then is hung, or ignores the request.
        const bool docking = kind_ == TrayKind::XEmbed && docked_ && !docked_->inTray();
        if (shown) {
            grace_.stop();
            setPresence(Presence::Present);
        } else if (presence_ == Presence::Present || (presence_ == Presence::Unknown && docking)) {
            if (!grace_.isActive())
                grace_.start();
        } else if (host != Host::Asking) {
            setPresence(Presence::Absent);
        }
#endif
    }

#ifndef Q_OS_WIN
    // The notification area has not shown the icon for the whole grace. The program's
    // own icon moves from a StatusNotifierItem host that left to an XEmbed tray, and is
    // given the grace again to be taken; otherwise there is none.
    void gracePassed()
    {
        if (kind_ == TrayKind::StatusNotifierItem && area_.xembedTray()) {
            leaveStatusNotifierItem();
            follow();
            return;
        }
        setPresence(Presence::Absent);
    }

    TrayBalloon& balloon()
    {
        if (!balloon_) {
            balloon_ = std::make_unique<TrayBalloon>();
            connect(balloon_.get(), &TrayBalloon::clicked, this, &TrayIcon::balloonClicked);
        }
        return *balloon_;
    }

    // Qt keeps its choice of a StatusNotifierItem for the whole run, but the program's
    // own XEmbed icon does not need it; a new QSystemTrayIcon is a StatusNotifierItem
    // again once a host returns.
    void leaveStatusNotifierItem()
    {
        registration_.reset();
        icon_.reset();
        kind_ = TrayKind::XEmbed;
    }

    // Docks a new icon in the tray there is now, whenever it is another than the one the
    // icon is in: a tray that restarts takes only new windows. Without a tray the icon is
    // taken away, or it would stay on the screen where the old tray left it.
    void dock()
    {
        const quint32 tray = area_.xembedTrayWindow();
        const unsigned serial = area_.xembedTraySerial();
        if (docked_ && docked_->tray() == tray && dockedSerial_ == serial)
            return;
        docked_.reset();
        if (tray == 0)
            return;
        docked_ = std::make_unique<XEmbedIcon>(picture_, tray, area_.xembedTrayHasAlpha());
        dockedSerial_ = serial;
        connect(docked_.get(), &XEmbedIcon::restoreRequested, this, &TrayIcon::restoreRequested);
        connect(docked_.get(), &XEmbedIcon::menuRequested, this, &TrayIcon::menuRequested);
        connect(docked_.get(), &XEmbedIcon::takenByTray, this, &SystemTrayIcon::follow);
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
    // The tray the icon was docked in: a tray that restarts may get the same window.
    unsigned dockedSerial_ = 0;
    // Made for the first notice: most runs show none.
    std::unique_ptr<TrayBalloon> balloon_;
    std::unique_ptr<ItemRegistrationKeeper> registration_;
#endif
};

} // namespace

std::unique_ptr<TrayIcon> makeSystemTrayIcon()
{
    return std::make_unique<SystemTrayIcon>();
}
