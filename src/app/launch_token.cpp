/*
 * Carries a launcher's token from the environment, or from a map of platform data, to the moment a
 * window is shown. Both sources give the same pair of strings, in which an empty string means
 * absent. showWithLaunchToken() sets the activation variable around the caller's show function and
 * does the X11 part afterwards, since that part needs a visible window.
 */
#include "launch_token.h"

#include "x11_connection.h"
#include "xcb_reply.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const QString kActivationTokenKey = QStringLiteral("activation-token");
const QString kStartupIdKey = QStringLiteral("desktop-startup-id");
constexpr char kActivationTokenVariable[] = "XDG_ACTIVATION_TOKEN";

// The launch's X server time, which a startup ID ends with ("..._TIME12345"); 0: none.
xcb_timestamp_t launchTime(const QString& startupId)
{
    // The last "_TIME" counts, as the text before it may hold anything. An ID without one, or with
    // something other than a 32-bit number after it, gives 0, and useStartupId() then sends no
    // activation request.
    const qsizetype at = startupId.lastIndexOf(QStringLiteral("_TIME"));
    if (at < 0)
        return 0;
    bool ok = false;
    const uint time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

// A startup notification message ("remove: ID=..."): NUL-terminated, in pieces of 20
// bytes to the root window, the first as _NET_STARTUP_INFO_BEGIN.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                        const QByteArray& message)
{
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    // The closing NUL counts too: a message of 20 bytes has length 21 and takes two events, the
    // second with no text, only zeros.
    const qsizetype length = message.size() + 1;
    for (qsizetype sent = 0; sent < length; sent += 20) {
        // Zeroed for each piece: the bytes after the last piece of text are the NUL that ends the
        // message.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = sent == 0 ? begin : more;
        const qsizetype piece = std::min<qsizetype>(20, message.size() - sent);
        if (piece > 0)
            std::memcpy(event.data.data8, message.constData() + sent,
                        static_cast<std::size_t>(piece));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

void useStartupId(QWidget& window, const QString& startupId)
{
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr || !window.isVisible())
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const QByteArray utf8 = startupId.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        internAtom(connection, "_NET_STARTUP_ID"),
                        internAtom(connection, "UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(utf8.size()), utf8.constData());
    // Qt asked for the activation at the time of the program's last X event, long before
    // the launch: a window manager that prevents focus stealing takes the launch's time.
    if (const xcb_timestamp_t time = launchTime(startupId); time != 0) {
        // 1: the request comes from an application.
        sendClientMessage(connection, screen->root,
                          XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                          id, internAtom(connection, "_NET_ACTIVE_WINDOW"), {1, time, 0, 0, 0});
    }
    // Backslashes are doubled first; in the other order, those added before the quotes would be
    // doubled as well. An ID of a"b is sent as a\"b.
    QByteArray quoted = utf8;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    sendStartupMessage(connection, screen->root, id, "remove: ID=\"" + quoted + '"');
    // xcb only queues these requests; without the flush they could wait until something else
    // writes to the connection.
    xcb_flush(connection);
}

} // namespace

LaunchToken launchTokenFromEnvironment()
{
    return {qEnvironmentVariable(kActivationTokenVariable),
            qEnvironmentVariable("DESKTOP_STARTUP_ID")};
}

QVariantMap platformDataOf(const LaunchToken& token)
{
    // Absent strings get no key, and launchTokenOf() reads a missing key back as an empty string,
    // so a token survives the trip both ways.
    QVariantMap data;
    if (!token.activationToken.isEmpty())
        data.insert(kActivationTokenKey, token.activationToken);
    if (!token.startupId.isEmpty())
        data.insert(kStartupIdKey, token.startupId);
    return data;
}

LaunchToken launchTokenOf(const QVariantMap& platformData)
{
    return {platformData.value(kActivationTokenKey).toString(),
            platformData.value(kStartupIdKey).toString()};
}

QString activationTokenOf(const LaunchToken& token, const QString& platformName)
{
    // With only a startup ID, the result is that ID under "wayland" or "wayland-egl", and empty
    // under "xcb", where useStartupId() handles the ID instead.
    if (!token.activationToken.isEmpty() || !platformName.startsWith(QLatin1String("wayland")))
        return token.activationToken;
    return token.startupId;
}

void showWithLaunchToken(QWidget& window, const LaunchToken& token,
                         const std::function<void()>& show)
{
    if (const QString activationToken = activationTokenOf(token, QGuiApplication::platformName());
        !activationToken.isEmpty())
        qputenv(kActivationTokenVariable, activationToken.toUtf8());
    show();
    // Runs even when nothing was set above, which also removes a value inherited from the
    // program's own start.
    qunsetenv(kActivationTokenVariable);
    if (!token.startupId.isEmpty())
        useStartupId(window, token.startupId);
}
