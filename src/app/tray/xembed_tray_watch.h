#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include "xcb_reply.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

// The XEmbed tray: the owner of the tray selection of the program's screen, and whether
// it draws its icons in a visual with an alpha channel. A new tray announces itself with
// a MANAGER message to the root window (Qt listens to the root's structure events); one
// that ends destroys its window, which this watch listens to. Asked of the X server alone.
//
// A tray that restarts may get the window id of the one before (the X server hands the
// new client the old one's ids), and the program may read the owner only once the new
// tray has it: so a tray that ended, or announced itself, counts as a new tray even
// under the same id, and each new tray gets a new serial number.
class XEmbedTrayWatch final : public QAbstractNativeEventFilter {
public:
    XEmbedTrayWatch(xcb_connection_t* connection, int screen, std::function<void()> changed)
        : connection_(connection), changed_(std::move(changed))
    {
        const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        const auto atoms = internAtoms<3>(
            connection_,
            {std::string_view(selection.constData(), static_cast<std::size_t>(selection.size())),
             "MANAGER", "_NET_SYSTEM_TRAY_VISUAL"});
        selection_ = atoms[0];
        manager_ = atoms[1];
        visualProperty_ = atoms[2];
        read(true);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~XEmbedTrayWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    XEmbedTrayWatch(const XEmbedTrayWatch&) = delete;
    XEmbedTrayWatch& operator=(const XEmbedTrayWatch&) = delete;

    [[nodiscard]] xcb_window_t owner() const { return owner_; }
    [[nodiscard]] bool alpha() const { return alpha_; }
    // Changes with each new tray, also one under the window id of the one before.
    [[nodiscard]] unsigned serial() const { return serial_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        bool reread = false;
        bool ownerEnded = false;
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = static_cast<const xcb_client_message_event_t*>(message);
            reread = client->type == manager_ && client->format == 32 &&
                     client->data.data32[1] == selection_;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            ownerEnded = owner_ != XCB_WINDOW_NONE &&
                         static_cast<const xcb_destroy_notify_event_t*>(message)->window == owner_;
            reread = ownerEnded;
            break;
        default:
            break;
        }
        if (!reread)
            return false;
        const xcb_window_t before = owner_;
        const unsigned serialBefore = serial_;
        if (ownerEnded) {
            read(true);
            // The owner found now took the selection after the old one ended: its
            // announcement is on its way, and tells of no other tray.
            announcementDue_ = owner_ != XCB_WINDOW_NONE;
        } else {
            const auto announced =
                static_cast<const xcb_client_message_event_t*>(message)->data.data32[2];
            read(!(announcementDue_ && announced == owner_));
            announcementDue_ = false;
        }
        // A tray that replaced another one at once needs the icon docked anew too.
        if (owner_ != before || serial_ != serialBefore)
            changed_();
        return false;
    }

private:
    // `anew`: an owner under the id read last is another tray all the same.
    void read(bool anew)
    {
        // An owner that ends between the two requests below has given its selection up
        // by the time the server refuses the second: the owner is asked again.
        constexpr int kAttempts = 3;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
                connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
            const xcb_window_t owner = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
            if (owner == XCB_WINDOW_NONE || (owner == owner_ && !anew)) {
                owner_ = owner;
                return;
            }
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            const XcbReply<xcb_generic_error_t> error(
                xcb_request_check(connection_, xcb_change_window_attributes_checked(
                                                   connection_, owner, XCB_CW_EVENT_MASK, &mask)));
            if (error) {
                anew = true;
                continue;
            }
            alpha_ = visualHasAlpha(owner);
            owner_ = owner;
            ++serial_;
            return;
        }
        owner_ = XCB_WINDOW_NONE;
    }

    // The tray names the visual its icons are drawn in; one of depth 32 has an alpha
    // channel. A tray that names none takes icons in the screen's own visual.
    [[nodiscard]] bool visualHasAlpha(xcb_window_t owner) const
    {
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, owner, visualProperty_, XCB_ATOM_VISUALID, 0, 1),
            nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return false;
        const xcb_visualid_t visual =
            *static_cast<const xcb_visualid_t*>(xcb_get_property_value(reply.get()));
        for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screens.rem;
             xcb_screen_next(&screens)) {
            for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
                 xcb_depth_next(&depths)) {
                for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                     xcb_visualtype_next(&visuals)) {
                    if (visuals.data->visual_id == visual)
                        return depths.data->depth == 32;
                }
            }
        }
        return false;
    }

    xcb_connection_t* connection_;
    std::function<void()> changed_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_atom_t visualProperty_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    bool alpha_ = false;
    unsigned serial_ = 0;
    // The owner was read after the one before ended, before its MANAGER message came.
    bool announcementDue_ = false;
};
