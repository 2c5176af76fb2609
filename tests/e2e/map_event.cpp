// Tells when a window with a given title is mapped, by the X server's MapNotify event
// rather than by polling: it watches the root window's children, prints READY once the
// server has taken the selection, and at the first map of a window titled TITLE prints
// the time of the event's arrival (CLOCK_REALTIME, microseconds) and the CPU time that
// the window's process (by _NET_WM_PID: Qt and wine set it) had used by then, all its
// threads, in microseconds (-1 when unknown), and ends.
//
// Usage: map_event TITLE [TIMEOUT_MS]   (default 15000)
// Exit status: 0 mapped, 1 timeout, 2 usage or display error.
#include "xcb_reply.h"

#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property)
{
    return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
}

XcbReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* connection,
                                                 xcb_get_property_cookie_t cookie)
{
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

std::string text(const XcbReply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

// The window's owner, as the window states it; 0 when unknown.
uint32_t pid(const XcbReply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// Time on the CPU of all the process's threads so far, in microseconds (the first field
// of each thread's schedstat, in ns; a thread that has already ended is not counted);
// -1 when it cannot be read.
long long cpuMicros(uint32_t pid)
{
    if (pid == 0)
        return -1;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(tasks.c_str()), closedir);
    if (!directory)
        return -1;
    long long totalNs = 0;
    while (const dirent* task = readdir(directory.get())) {
        if (task->d_name[0] == '.')
            continue;
        const std::string path = tasks + "/" + task->d_name + "/schedstat";
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"),
                                                                   std::fclose);
        long long onCpuNs = 0;
        if (file && std::fscanf(file.get(), "%lld", &onCpuNs) == 1)
            totalNs += onCpuNs;
    }
    return totalNs / 1000;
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
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s TITLE [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(argc == 3 ? std::atol(argv[2]) : 15000);

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        xcb_disconnect(connection);
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t netWmName = internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t netWmPid = internAtom(connection, "_NET_WM_PID");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const auto selected =
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask);
    if (const XcbReply<xcb_generic_error_t> error{xcb_request_check(connection, selected)}) {
        std::fprintf(stderr, "%s: cannot select SubstructureNotify\n", argv[0]);
        xcb_disconnect(connection);
        return 2;
    }
    // The checked request has made its round trip: every later map is reported.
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
            if (left.count() <= 0 || poll(&descriptor, 1, static_cast<int>(left.count()) + 1) < 0)
                break;
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            continue;
        const long long mappedAt = realtimeMicros();
        const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window;
        // All three asked at once: the program runs on meanwhile, and its CPU time is
        // read as soon as the answers are in.
        const auto netName = askProperty(connection, window, netWmName);
        const auto plainName = askProperty(connection, window, XCB_ATOM_WM_NAME);
        const auto owner = askProperty(connection, window, netWmPid);
        std::string name = text(propertyReply(connection, netName));
        const std::string plain = text(propertyReply(connection, plainName));
        if (name.empty())
            name = plain;
        const uint32_t ownerPid = pid(propertyReply(connection, owner));
        if (name == title) {
            std::printf("%lld %lld\n", mappedAt, cpuMicros(ownerPid));
            status = 0;
        }
    }
    xcb_disconnect(connection);
    return status;
}
