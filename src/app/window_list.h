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

// Whether the window manager keeps the window off the screen as minimised. On X11 a
// manager that knows _NET_WM_STATE_HIDDEN marks a minimised window so; one that takes a
// window in may call it iconic for a moment without that mark (GNOME Shell, until it
// has made the frame). Elsewhere, and with a manager without the mark, Qt's word holds
// for a window that was on the screen when Qt gave it.
[[nodiscard]] bool minimisedByWindowManager(const QWindow* window, bool qtSaysMinimised,
                                            bool wasOnScreen);

// Asks the window manager to minimise the window (ICCCM WM_CHANGE_STATE) on X11, also
// when Qt holds the window minimised already or asked for it last: Qt sends no request
// for such a state. Elsewhere nothing.
void requestMinimiseFromWindowManager(const QWindow* window);
