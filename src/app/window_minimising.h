#pragma once
// The window manager's side of minimising a window on X11: whether it holds the window
// minimised, and the request that asks it to.

class QWindow;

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
