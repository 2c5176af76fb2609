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

    // Whether a notification area shows the icon.
    enum class Presence {
        // The first look at the desktop is not done yet (it waits for no tray host).
        Unknown,
        Present,
        // None at the start, or the one there was has been gone for a while: a panel
        // that restarts is given time to come back.
        Absent,
    };

    // Puts the icon into the notification area, now or as soon as one appears, and
    // again whenever one comes back. A host that draws the icon's menu itself is given
    // `menu`; the others ask for it through menuRequested.
    virtual void add(const QIcon& picture, QMenu* menu) = 0;
    // Places the added icon at once with what the notification area has answered by
    // now, instead of at the event loop's next turn: for a start that waits for it.
    virtual void placeNow() {}
    [[nodiscard]] virtual Presence presence() const = 0;

    // A notice in a balloon at the icon, for a desktop without a notification service;
    // a click on it emits balloonClicked. Hiding takes it back.
    virtual void showBalloon(const QString& /*title*/, const QString& /*text*/) {}
    virtual void hideBalloon() {}

signals:
    void restoreRequested();
    void menuRequested();
    void balloonClicked();
    void presenceChanged();
};

// The system's notification area: a StatusNotifierItem host (through Qt) or an XEmbed
// tray (the program's own icon) on Linux, the shell on Windows. The icon comes back
// when the panel restarts: the hosts and the shell take it back by themselves, a new
// XEmbed tray is given a new icon.
std::unique_ptr<TrayIcon> makeSystemTrayIcon();
