#pragma once
// Small xcb helpers of the program's X11 watches and of the X test tools
// (wait_selection_owner, map_event): replies freed by a smart pointer, atoms by name, and
// the 32-bit client messages of the window manager and tray protocols.
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

inline xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name)
{
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data());
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Atoms by name in one round trip to the X server: every request is sent before the
// first answer is read.
template <std::size_t N>
std::array<xcb_atom_t, N> internAtoms(xcb_connection_t* connection,
                                      const std::array<std::string_view, N>& names)
{
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(names[i].size()), names[i].data());
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        const XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return atoms;
}

// Sends a client message of format 32 about `window` to `destination` with `eventMask`
// (the root window with the substructure masks for a window manager, the tray itself
// with none) and flushes it.
inline void sendClientMessage(xcb_connection_t* connection, xcb_window_t destination,
                              std::uint32_t eventMask, xcb_window_t window, xcb_atom_t type,
                              const std::array<std::uint32_t, 5>& data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size(); ++i)
        message.data.data32[i] = data.at(i);
    xcb_send_event(connection, 0, destination, eventMask, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}
