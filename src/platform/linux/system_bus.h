#pragma once
// The system bus, reached without waiting for it. Qt connects to a bus synchronously:
// the first QDBusConnection::systemBus() waits for the bus daemon's welcome, up to
// D-Bus's 25 s when the daemon is stalled, without end for its first answer. So the
// connection is made once, on a thread of its own, after the daemon has answered a
// greeting sent without waiting, and handed to the work that needs it on the main
// thread when it is there.

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace nocturo::platform::systembus {

// Runs work on the main thread with the system bus (connected, or not when there is no
// system bus): at once when it is there already, else once it is, in the order the
// calls came. Work for a context that is gone by then is dropped; a null context keeps
// it. Call it on the main thread only.
void use(QObject* context, std::function<void(QDBusConnection& bus)> work);

} // namespace nocturo::platform::systembus
