/*
 * Lists the screens and maps a device-pixel point through the one whose native area holds it.
 */
#include "screen_pixels.h"

#include <QGuiApplication>
#include <QScreen>

QPoint fromDevicePixels(QPoint native, const QList<ScreenScale>& screens)
{
    // front() below needs at least one screen.
    if (screens.isEmpty())
        return native;
    const auto nativeArea = [](const ScreenScale& screen) {
        return QRect(screen.geometry.topLeft(),
                     (QSizeF(screen.geometry.size()) * screen.ratio).toSize());
    };
    const ScreenScale* holder = &screens.front();
    // Where native areas overlap, the earlier screen wins.
    for (const ScreenScale& screen : screens) {
        if (nativeArea(screen).contains(native)) {
            holder = &screen;
            break;
        }
    }
    // With origin (1920, 0) and ratio 2, native (2120, 100) lies (200, 100) from the origin, which
    // halves to (100, 50) and gives (2020, 50).
    const QPoint origin = holder->geometry.topLeft();
    const QPointF scaled = QPointF(native - origin) / holder->ratio;
    return origin + scaled.toPoint();
}

QList<ScreenScale> applicationScreens()
{
    QList<ScreenScale> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr)
        screens.append({primary->geometry(), primary->devicePixelRatio()});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append({screen->geometry(), screen->devicePixelRatio()});
    }
    return screens;
}
