#pragma once
// Where the main window shows: centred on the whole desktop, frame included, the first
// time; afterwards where the user left it.

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class QWidget;

// Centres the window, before it is first shown, on the desktop that all screens form.
// A window manager that draws frames makes the frame's size known only once it has
// framed the window: then the window is centred once more, by its frame.
void centreOnDesktop(QWidget* window);

// The place of the window's frame as the window left the screen (hidden, or minimised),
// to put it back there when it returns. A window manager may move a window it no longer
// manages: a hidden window's client is put where its frame was, and shown again Qt asks
// for the frame to go a title bar's height above that, each time (GNOME Shell).
class FramePlace {
public:
    // The window is about to leave the screen.
    void remember(const QWidget* window);
    // The window is about to show again: its frame goes back to the remembered place,
    // and once the window manager has framed it, it is put there again if it is not.
    void restore(QWidget* window);

private:
    std::optional<QPoint> place_;
    QPointer<QObject> placing_;
};
