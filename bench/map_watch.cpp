// Times a program's start at the X server's own map event, without polling.
//
//   bench_map_watch TITLE [TIMEOUT_MS]
//       Selects SubstructureNotify on the root window, prints READY once the server
//       has taken the selection, and on each MapNotify of a top-level window reads
//       its _NET_WM_NAME (or WM_NAME); at the first window titled TITLE it prints the
//       CLOCK_MONOTONIC time at which the event arrived, in ns, and the CPU time that
//       the window's process (by _NET_WM_PID) had used by then, all its threads, in ns
//       (-1 when unknown), and exits 0.
//       Exit status 1 when no such window mapped within TIMEOUT_MS (default 15000).
//   bench_map_watch --exec TIME_FILE PROGRAM [ARG...]
//       Writes CLOCK_MONOTONIC in ns to TIME_FILE and execs PROGRAM (same process),
//       so that the time is taken just before the program's exec.
//
// Both times are on CLOCK_MONOTONIC; their difference is the start time.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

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
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// The window's owner, as the window states it (Qt sets _NET_WM_PID); 0 when unknown.
uint32_t pid(const XcbReply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// Time on the CPU of all the process's threads so far (the first field of each
// thread's schedstat, in ns; a thread that has already ended is not counted, Qt's
// helper threads live on); -1 when it cannot be read.
long long cpuNs(uint32_t pid)
{
    if (pid == 0)
        return -1;
    long long total = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long onCpu = 0;
        if (schedstat >> onCpu)
            total += onCpu;
    }
    return error ? -1 : total;
}

int execTimed(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s --exec TIME_FILE PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    std::FILE* timeFile = std::fopen(argv[2], "w");
    if (!timeFile) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 2;
    }
    std::fprintf(timeFile, "%lld\n", static_cast<long long>(monotonicNs()));
    std::fclose(timeFile);
    execvp(argv[3], argv + 3);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[3], std::strerror(errno));
    return 127;
}

int watch(const std::string& title, int timeoutMs)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "bench_map_watch: cannot open the display\n");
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
        std::fprintf(stderr, "bench_map_watch: cannot select SubstructureNotify\n");
        xcb_disconnect(connection);
        return 2;
    }
    // The checked request has made its round trip: every later map is reported.
    std::printf("READY\n");
    std::fflush(stdout);

    const std::int64_t deadline = monotonicNs() + std::int64_t{timeoutMs} * 1'000'000;
    pollfd display{xcb_get_file_descriptor(connection), POLLIN, 0};
    int status = 1;
    while (status == 1 && xcb_connection_has_error(connection) == 0) {
        xcb_generic_event_t* raw = xcb_poll_for_event(connection);
        if (!raw) {
            const std::int64_t left = deadline - monotonicNs();
            if (left <= 0)
                break;
            poll(&display, 1, static_cast<int>(left / 1'000'000 + 1));
            continue;
        }
        const std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(raw);
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            continue;
        const std::int64_t mappedNs = monotonicNs();
        const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(raw)->window;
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
            std::printf("%lld %lld\n", static_cast<long long>(mappedNs), cpuNs(ownerPid));
            status = 0;
        }
    }
    xcb_disconnect(connection);
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 2 && std::strcmp(argv[1], "--exec") == 0)
        return execTimed(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s TITLE [TIMEOUT_MS] | --exec TIME_FILE PROGRAM [ARG...]\n",
                     argv[0]);
        return 2;
    }
    return watch(argv[1], argc == 3 ? std::atoi(argv[2]) : 15000);
}
