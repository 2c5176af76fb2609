#include "tray_icon.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

// How the icon reaches the user. Qt picks its way when the icon is made and keeps it
// for the life of the process: a StatusNotifierItem over D-Bus when a watcher is on
// the session bus, XEmbed otherwise; on X11 both are possible, so the platform's name
// does not tell.
enum class TrayKind {
    // Qt docks a widget of its own in the tray and gets the X mouse events.
    XEmbed,
    // The host draws the icon and its menu and calls Activate, SecondaryActivate or
    // ContextMenu; there is no double click in that protocol.
    StatusNotifierItem,
    // The Windows shell reports double clicks and the menu button itself.
    WindowsShell,
};

// The widget Qt docks in an XEmbed tray; it is made anew when the tray host restarts.
bool isXEmbedIconWidget(const QObject* object)
{
    return qstrcmp(object->metaObject()->className(), "QSystemTrayIconSys") == 0;
}

TrayKind currentTrayKind()
{
#ifdef Q_OS_WIN
    return TrayKind::WindowsShell;
#else
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool docked = std::any_of(windows.cbegin(), windows.cend(), isXEmbedIconWidget);
    return docked ? TrayKind::XEmbed : TrayKind::StatusNotifierItem;
#endif
}

class SystemTrayIcon final : public TrayIcon {
public:
    SystemTrayIcon()
    {
        connect(&icon_, &QSystemTrayIcon::activated, this, &SystemTrayIcon::onActivated);
#ifndef Q_OS_WIN
        // In an XEmbed tray Qt reports the menu at the press of the right button and
        // double clicks of the left button only. The icon's own widget tells more:
        // the menu opens when the right button is released, and a double click of
        // any button restores.
        qApp->installEventFilter(this);
#endif
    }

    bool add(const QIcon& picture, QMenu* menu) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        icon_.setIcon(picture);
        icon_.show();
        // Qt docks its widget while showing the icon when it uses XEmbed. Given to an
        // XEmbed icon the menu would open at the right button's press; a
        // StatusNotifierItem host draws the exported menu itself, at its right button.
        if (currentTrayKind() == TrayKind::StatusNotifierItem)
            icon_.setContextMenu(menu);
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        if (!isXEmbedIconWidget(watched))
            return false;
        if (type == QEvent::MouseButtonDblClick) {
            emit restoreRequested();
            return true;
        }
        if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
            return false;
        if (type == QEvent::MouseButtonRelease)
            emit menuRequested();
        return true;
    }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason)
    {
        switch (reason) {
        case QSystemTrayIcon::DoubleClick:
            // Only the shell reports these; the XEmbed ones come through the filter.
            emit restoreRequested();
            break;
        case QSystemTrayIcon::Trigger:
            // A StatusNotifierItem host's activation (the user's click there) stands
            // in for the double click it cannot report. Elsewhere a Trigger is the
            // first click of a double click, or a single click: nothing.
            if (currentTrayKind() == TrayKind::StatusNotifierItem)
                emit restoreRequested();
            break;
        case QSystemTrayIcon::Context:
            // The shell's menu button, or a host that asks for the menu instead of
            // drawing the exported one. XEmbed presses never get here: the filter
            // takes them.
            emit menuRequested();
            break;
        case QSystemTrayIcon::MiddleClick:
        case QSystemTrayIcon::Unknown:
            break;
        }
    }

    QSystemTrayIcon icon_;
};

} // namespace

std::unique_ptr<TrayIcon> makeSystemTrayIcon()
{
    return std::make_unique<SystemTrayIcon>();
}
