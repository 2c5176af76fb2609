#pragma once
// The notification-area icon as the main window needs it: added once, with a
// picture and no tip; it reports a double click (restore) and the request for its
// menu. The system's icon is one implementation; tests drive their own.

#include <QIcon>
#include <QObject>

#include <memory>

class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Adds the icon to the notification area; false when there is none to take it.
    virtual bool add(const QIcon& picture) = 0;

signals:
    void doubleClicked();
    void menuRequested();
};

// The system's notification area (XEmbed or StatusNotifierItem on Linux, the shell
// on Windows; both put the icon back by themselves when the panel restarts).
std::unique_ptr<TrayIcon> makeSystemTrayIcon();
