/*
 * Asks an X11 window manager about a window's minimised state, and asks it to minimise one. The
 * query first looks in the root window's list of supported atoms, and only if the hidden mark is
 * there does it read the window's own state. Without an X11 connection the query falls back on
 * Qt's word and the request does nothing.
 */
#include "window_minimising.h"

#include <QGuiApplication>
#include <QWindow>

#include "x11_connection.h"
#include "xcb_reply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>

namespace {

// Whether the atom is among the 32-bit atoms of the window's property.
bool propertyListsAtom(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                       xcb_atom_t atom)
{
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    // An absent property comes back with type None and format 0, so it counts as not listing the
    // atom.
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

} // namespace

bool minimisedByWindowManager(const QWindow* window, bool qtSaysMinimised, bool wasOnScreen)
{
    const bool qtsWord = qtSaysMinimised && wasOnScreen;
    if (!qtSaysMinimised || window == nullptr)
        return qtsWord;
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr)
        return qtsWord;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t hidden = internAtom(connection, "_NET_WM_STATE_HIDDEN");
    if (!propertyListsAtom(connection, root, internAtom(connection, "_NET_SUPPORTED"), hidden))
        return qtsWord;
    // From here the mark alone decides, and wasOnScreen no longer counts.
    return propertyListsAtom(connection, static_cast<xcb_window_t>(window->winId()),
                             internAtom(connection, "_NET_WM_STATE"), hidden);
}

void requestMinimiseFromWindowManager(const QWindow* window)
{
    xcb_connection_t* connection = qtX11Connection();
    if (window == nullptr || connection == nullptr)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    constexpr std::uint32_t kIconicState = 3;
    // Goes to the root with the substructure masks, since the window manager listens there; the
    // message itself names the window to minimise.
    sendClientMessage(connection, root,
                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                      static_cast<xcb_window_t>(window->winId()),
                      internAtom(connection, "WM_CHANGE_STATE"), {kIconicState, 0, 0, 0, 0});
}
