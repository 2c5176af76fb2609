#pragma once
// Small xcb helpers of the program's X11 watches and of the X test tools
// (wait_selection_owner, map_event): replies freed by a smart pointer, and atoms by name.
#include <xcb/xcb.h>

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
