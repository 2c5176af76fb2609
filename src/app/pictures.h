#pragma once
// The program's pictures, made from the pixels built into it.

#include <QIcon>

struct PicturePixels;

// A button glyph: a bitmap holding an enabled and a disabled image side by side.
// Every pixel of the bottom-left pixel's colour is transparent.
QIcon glyphIcon(const PicturePixels& glyph, int imageCount);

// The notification-area icon: the clock drawn for 16, 22, 24, 32 and 48 pixels. Every
// size is offered to the tray host, and a size is made into a pixmap only when it is
// first asked for, not when the icon is made.
QIcon clockPicture();
QIcon programPicture(); // the program's icon, 32 x 32
