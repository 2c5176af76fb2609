#pragma once
// Qt's own connection to the X server, for the X11 requests Qt has no call for.

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

// The connection when Qt runs on X11 (its xcb platform), nullptr on any other: some
// platforms (offscreen) offer the X11 interface without a connection.
inline xcb_connection_t* qtX11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}
