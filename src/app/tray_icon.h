#pragma once
// The notification-area icon as the main window needs it: added once, with a
// picture, its menu and no tip; it reports the user's way back to the window (a
// double click, or the host's activation where the host has no double click) and the
// request for its menu. The system's icon is one implementation; tests drive their own.

#include <QIcon>
#include <QObject>

#include <memory>

class QMenu;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Adds the icon to the notification area; false when there is none to take it.
    // A host that draws the icon's menu itself is given `menu`; the others ask for it
    // through menuRequested.
    virtual bool add(const QIcon& picture, QMenu* menu) = 0;

    // A notice in the toolkit's own balloon at the icon, for a desktop without a
    // notification service; a click on it emits balloonClicked. Hiding takes it back.
    virtual void showBalloon(const QString& /*title*/, const QString& /*text*/) {}
    virtual void hideBalloon() {}

signals:
    void restoreRequested();
    void menuRequested();
    void balloonClicked();
};

// The system's notification area: an XEmbed tray or a StatusNotifierItem host on
// Linux, the shell on Windows. All of them take the icon back by themselves when the
// panel restarts.
std::unique_ptr<TrayIcon> makeSystemTrayIcon();
