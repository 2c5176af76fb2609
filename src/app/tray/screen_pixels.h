#pragma once
// Where a point that the X server gives in device pixels lies in Qt's screen coordinates
// (device-independent pixels). Qt keeps each screen's top left where the X server has it
// and scales the rest of the screen from there: each screen maps by its own origin and
// ratio, so one that is scaled and not at (0, 0) needs both.

#include <QList>
#include <QPoint>
#include <QRect>

struct ScreenScale {
    // As QScreen::geometry: device-independent pixels.
    QRect geometry;
    // As QScreen::devicePixelRatio.
    qreal ratio = 1;
};

// A point outside every screen maps by the first screen (Qt's primary one comes first).
[[nodiscard]] QPoint fromDevicePixels(QPoint native, const QList<ScreenScale>& screens);

// The application's screens, the primary one first.
[[nodiscard]] QList<ScreenScale> applicationScreens();
