// Waits until an X selection has an owner: a tray host announces itself by owning
// _NET_SYSTEM_TRAY_S<screen>, and a program started before that finds no tray.
// No command-line tool of x11-utils can ask for a selection's owner.
//
// Usage: wait_selection_owner SELECTION TIMEOUT_MS [--print]
// --print: prints the owner's window id (0x...) once owned.
// Exit status: 0 once owned, 1 on timeout, 2 on a usage or display error.
#include "xcb_reply.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

xcb_window_t ownerOf(xcb_connection_t* connection, xcb_atom_t selection)
{
    const auto cookie = xcb_get_selection_owner(connection, selection);
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, cookie, nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

} // namespace

int main(int argc, char* argv[])
{
    const bool print = argc == 4 && std::strcmp(argv[3], "--print") == 0;
    if (argc != 3 && !print) {
        std::fprintf(stderr, "usage: %s SELECTION TIMEOUT_MS [--print]\n", argv[0]);
        return 2;
    }
    const std::string selectionName = argv[1];
    const auto timeout = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        xcb_disconnect(connection);
        return 2;
    }

    const xcb_atom_t selection = internAtom(connection, selectionName);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 1;
    while (selection != XCB_ATOM_NONE) {
        if (const xcb_window_t owner = ownerOf(connection, selection); owner != XCB_WINDOW_NONE) {
            if (print)
                std::printf("0x%x\n", owner);
            status = 0;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    xcb_disconnect(connection);
    return status;
}
