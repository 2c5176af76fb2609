// Tells when a window with a given title is mapped, by the X server's MapNotify event
// rather than by polling: it watches the root window's children, prints READY once it
// is watching, and at the first map of a window titled TITLE prints the time of the
// event's arrival (CLOCK_REALTIME, microseconds) and ends.
//
// Usage: map_event TITLE TIMEOUT_MS
// Exit status: 0 mapped, 1 timeout, 2 usage or display error.
#include "xcb_reply.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string textProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const auto cookie =
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

long long realtimeMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TITLE TIMEOUT_MS\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atol(argv[2]));

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        xcb_disconnect(connection);
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t netWmName = internAtom(connection, "_NET_WM_NAME");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root,
                                                                       XCB_CW_EVENT_MASK, &mask));
    std::printf("READY\n");
    std::fflush(stdout);

    int status = 1;
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (status == 1) {
        std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(xcb_poll_for_event(connection));
        if (!event) {
            if (xcb_connection_has_error(connection) != 0) {
                status = 2;
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || poll(&descriptor, 1, static_cast<int>(left.count())) <= 0)
                break;
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            continue;
        const long long mappedAt = realtimeMicros();
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        std::string name = textProperty(connection, map->window, netWmName);
        if (name.empty())
            name = textProperty(connection, map->window, XCB_ATOM_WM_NAME);
        if (name == title) {
            std::printf("%lld\n", mappedAt);
            status = 0;
        }
    }
    xcb_disconnect(connection);
    return status;
}
