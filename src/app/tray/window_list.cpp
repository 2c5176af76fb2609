/*
 * Answers whether minimised windows can be found in a list, either with a fixed value or by
 * following the X11 window manager. On X11 the answer is read once from window properties and
 * kept; Qt's native events then trigger a new reading when a relevant root property changes or the
 * manager's check window is destroyed. The changed signal goes out only when the answer flips, so
 * a reading with the same result stays silent.
 */
#include "window_list.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include "x11_connection.h"
#include "xcb_reply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// A window manager on Wayland is the compositor itself; Windows has its taskbar.
class FixedWindowList final : public WindowList {
public:
    // The answer is settled here for the object's life, so changed is never emitted.
    explicit FixedWindowList(bool lists) : lists_(lists) {}
    [[nodiscard]] bool listsWindows() const override { return lists_; }

private:
    bool lists_;
};

// The X11 window manager, read from the root window's properties. The reads go to the X
// server alone, which every drawing of the program waits on anyway.
class EwmhWindowList final : public WindowList, public QAbstractNativeEventFilter {
public:
    // The order matters: the atoms are needed by each read, and root changes are listened to
    // before the first read, so that one made after it still arrives as an event.
    explicit EwmhWindowList(xcb_connection_t* connection)
        : connection_(connection),
          root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
    {
        const auto atoms = internAtoms<3>(
            connection_, {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_CLIENT_LIST"});
        supportingCheck_ = atoms[0];
        supported_ = atoms[1];
        clientList_ = atoms[2];
        hearRootProperties();
        lists_ = read();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~EwmhWindowList() override
    {
        // The list may outlive the application object, and then there is no filter left to remove.
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    EwmhWindowList(const EwmhWindowList&) = delete;
    EwmhWindowList& operator=(const EwmhWindowList&) = delete;

    [[nodiscard]] bool listsWindows() const override { return lists_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        bool reread = false;
        // The top bit only marks an event sent by another client, so it is masked off before the
        // type is compared.
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            reread = property->window == root_ &&
                     (property->atom == supportingCheck_ || property->atom == supported_);
            break;
        }
        // No root property changes in this case, so the event is the only sign; read() asked for
        // it on the check window.
        case XCB_DESTROY_NOTIFY:
            // A window manager that ends leaves its root property behind.
            reread =
                checkWindow_ != XCB_WINDOW_NONE &&
                static_cast<const xcb_destroy_notify_event_t*>(message)->window == checkWindow_;
            break;
        default:
            break;
        }
        if (reread) {
            const bool lists = read();
            if (lists != lists_) {
                lists_ = lists;
                emit changed();
            }
        }
        // Qt must still handle the event, also when it caused a reading.
        return false;
    }

private:
    // Qt listens to the root window's property changes already; the program's event mask
    // there is its own, so the change is added to it, never put in its place.
    void hearRootProperties()
    {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, root_), nullptr));
        // Without a reply the present mask is unknown, and writing one could drop events Qt relies
        // on.
        if (!attributes || (attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE) != 0)
            return;
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    }

    [[nodiscard]] xcb_window_t checkWindowOf(xcb_window_t window) const
    {
        // One 32-bit unit is asked for, a single window id. A window that is gone gives no reply
        // and a missing property another type; both count as no check window.
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, supportingCheck_, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
            xcb_get_property_value_length(reply.get()) < 4)
            return XCB_WINDOW_NONE;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    }

    [[nodiscard]] bool supportsClientList() const
    {
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, root_, supported_, XCB_ATOM_ATOM, 0, 4096), nullptr));
        if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes and an atom takes four: 240 bytes are 60 atoms. The request
        // covers at most 4096 atoms; an empty list finds nothing.
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::find(atoms, atoms + count, clientList_) != atoms + count;
    }

    // The root window names the manager's check window, and that window names itself
    // (a root property left by a manager that ended names a window that is gone).
    bool read()
    {
        const xcb_window_t check = checkWindowOf(root_);
        // If the root names window 0x400001, that window's own property must also hold 0x400001. A
        // leftover id fails this, even when another window has taken it, unless that one names
        // itself too.
        const bool live = check != XCB_WINDOW_NONE && checkWindowOf(check) == check;
        // The destroy event is asked for once per check window, not at each reading.
        if (live && check != checkWindow_) {
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection_, check, XCB_CW_EVENT_MASK, &mask);
        }
        // Forgetting a dead window makes a later manager with the same id count as new, so its
        // destroy event is asked for again.
        checkWindow_ = live ? check : xcb_window_t{XCB_WINDOW_NONE};
        // Changing attributes brings no reply to wait for, so the request could otherwise stay in
        // the output buffer and the events never start.
        xcb_flush(connection_);
        // The list of supported atoms counts only with a live manager, since one that ended may
        // have left it on the root.
        return live && supportsClientList();
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t supportingCheck_ = XCB_ATOM_NONE;
    xcb_atom_t supported_ = XCB_ATOM_NONE;
    xcb_atom_t clientList_ = XCB_ATOM_NONE;
    xcb_window_t checkWindow_ = XCB_WINDOW_NONE;
    bool lists_ = false;
};

} // namespace

std::unique_ptr<WindowList> makeSystemWindowList()
{
    const QString platform = QGuiApplication::platformName();
    // An X11 connection decides first; the platform name matters only without one, and any name
    // other than Wayland's or Windows' gives false.
    if (xcb_connection_t* connection = qtX11Connection())
        return std::make_unique<EwmhWindowList>(connection);
    return std::make_unique<FixedWindowList>(platform.startsWith(QLatin1String("wayland")) ||
                                             platform == QLatin1String("windows"));
}
