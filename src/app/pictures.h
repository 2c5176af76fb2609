#pragma once
// The program's pictures, loaded from its resources.

#include <QIcon>

// A button glyph: a bitmap holding an enabled and a disabled image side by side.
// Every pixel of the bottom-left pixel's colour is transparent.
QIcon glyphIcon(const QString& resource, int imageCount);

QIcon clockPicture();   // the notification-area icon, 16 x 16
QIcon programPicture(); // the program's icon, 32 x 32
