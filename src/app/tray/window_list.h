#pragma once
// Whether a window manager lists the program's windows (a taskbar, a dash, an overview,
// Alt+Tab), so that a minimised window can be found and brought back from there.

#include <QObject>

#include <memory>

class QWindow;

class WindowList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual bool listsWindows() const = 0;

signals:
    // A window manager came, left or was replaced.
    void changed();
};

// X11: a window manager that follows the EWMH, shown by a live _NET_SUPPORTING_WM_CHECK
// window and _NET_CLIENT_LIST among the root window's _NET_SUPPORTED; followed as window
// managers come, leave or replace each other. Wayland: always (the compositor). No
// window system (Qt's offscreen platform): never.
std::unique_ptr<WindowList> makeSystemWindowList();
