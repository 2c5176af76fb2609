#pragma once
// Where the main window first shows: centred on the whole desktop, frame included.

class QWidget;

// Centres the window, before it is first shown, on the desktop that all screens form.
// A window manager that draws frames makes the frame's size known only once it has
// framed the window: then the window is centred once more, by its frame.
void centreOnDesktop(QWidget* window);
