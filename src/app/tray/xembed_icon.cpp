#include "xembed_icon.h"

#include "screen_pixels.h"
#include "x11_connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "xcb_reply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The size the icon asks of the tray; trays that have a size of their own give that.
constexpr int kFirstSide = 22;
// The protocol's request to dock a window, sent as the tray opcode message.
constexpr std::uint32_t kRequestDock = 0;
// _XEMBED_INFO: the protocol version the icon speaks, and the flag that asks the tray to
// map it.
constexpr std::uint32_t kXEmbedVersion = 0;
constexpr std::uint32_t kXEmbedMapped = 1;

} // namespace

XEmbedIcon::XEmbedIcon(const QIcon& picture, quint32 tray, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint),
      picture_(picture), tray_(tray), translucent_(translucent)
{
    // Not a window of the user's: closing the main window ends the program regardless.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Set before the window is made: Qt then makes it in a visual with alpha, as the tray's.
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    // Trays size an icon from its size hints: without a minimum some give it no width.
    setMinimumSize(kFirstSide, kFirstSide);
    resize(kFirstSide, kFirstSide);
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr)
        return;
    const auto window = static_cast<xcb_window_t>(winId());
    if (!translucent_) {
        // In a tray without alpha the icon's clear pixels show the tray's own background:
        // the window takes its parent's, and each painting starts from a copy of it.
        setAttribute(Qt::WA_NoSystemBackground);
        const std::uint32_t parentRelative = XCB_BACK_PIXMAP_PARENT_RELATIVE;
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &parentRelative);
    }
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (geometry)
        root_ = geometry->root;
    const auto [info, opcode] =
        internAtoms<2>(connection, {"_XEMBED_INFO", "_NET_SYSTEM_TRAY_OPCODE"});
    const std::array<std::uint32_t, 2> infoValue{kXEmbedVersion, kXEmbedMapped};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, info, info, 32,
                        static_cast<std::uint32_t>(infoValue.size()), infoValue.data());
    sendClientMessage(connection, tray_, XCB_EVENT_MASK_NO_EVENT, tray_, opcode,
                      {XCB_CURRENT_TIME, kRequestDock, window, 0, 0});
    // Shown once the tray has taken the window into its socket (see nativeEventFilter).
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XEmbedIcon::~XEmbedIcon()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XEmbedIcon::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (eventType != "xcb_generic_event_t" || inTray_)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_REPARENT_NOTIFY)
        return false;
    const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
    // A tray that ends hands the windows in its sockets back to the root window.
    if (reparent->window != winId() || reparent->parent == root_)
        return false;
    inTray_ = true;
    // Only the tray moves the window. Mapped on the root window before, it would flash
    // there, and some trays (Xfce's) do not take a window that is mapped already. Qt
    // paints only a window it has shown; the tray maps it, as _XEMBED_INFO asks.
    QTimer::singleShot(0, this, [this] {
        show();
        emit takenByTray();
    });
    return false;
}

QRect XEmbedIcon::screenGeometry() const
{
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr)
        return geometry();
    const auto window = static_cast<xcb_window_t>(winId());
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return this->geometry();
    const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr));
    if (!origin)
        return this->geometry();
    // The X server counts device pixels, Qt's windows device-independent ones.
    return {fromDevicePixels(QPoint(origin->dst_x, origin->dst_y), applicationScreens()), size()};
}

void XEmbedIcon::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (!translucent_)
        painter.drawPixmap(rect(), trayBackground());
    // The largest picture that fits, scaled to the place the tray gave: a tray taller
    // than the largest picture still shows the icon at its full height.
    const int side = std::min(width(), height());
    const QRect place((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(place, picture_.pixmap(place.size(), devicePixelRatioF()));
}

QPixmap XEmbedIcon::trayBackground()
{
    xcb_connection_t* connection = qtX11Connection();
    QPixmap background;
    if (connection != nullptr && screen() != nullptr) {
        // Cleared, the window shows its parent's background; the copy is taken after it,
        // in the X server's order, before the icon is drawn over it.
        xcb_clear_area(connection, 0, static_cast<xcb_window_t>(winId()), 0, 0, 0, 0);
        background = screen()->grabWindow(winId());
    }
    if (background.isNull()) {
        background = QPixmap(size() * devicePixelRatioF());
        background.fill(palette().window().color());
    }
    return background;
}

void XEmbedIcon::mousePressEvent(QMouseEvent* event)
{
    // A single click does nothing: it may be the first of a double click.
    event->accept();
}

void XEmbedIcon::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::RightButton)
        emit menuRequested();
}

void XEmbedIcon::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit restoreRequested();
}
