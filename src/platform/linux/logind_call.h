#pragma once
// One method call to systemd-logind's manager on the system bus that never waits: the
// message leaves at once, and `done` runs later on this thread with the reply or an
// error. A login manager that does not answer within limitMs, a bus that is not
// connected and a name nobody owns all end as an error; `done` runs exactly once.

#include "power_answer.h"

#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace nocturo::platform::logind {

void call(const QString& method, const QList<QVariant>& arguments, int limitMs,
          std::function<void(const QDBusMessage& reply)> done);

// The same, for another object of the login manager (a session's, say).
void callObject(const QString& path, const QString& interface, const QString& method,
                const QList<QVariant>& arguments, int limitMs,
                std::function<void(const QDBusMessage& reply)> done);

// One property of one of its objects (org.freedesktop.DBus.Properties.Get): the reply
// carries it as a variant.
void getProperty(const QString& path, const QString& interface, const QString& name, int limitMs,
                 std::function<void(const QDBusMessage& reply)> done);

// An error reply as the answer to a power request: no answer when the login manager is
// not there or did not answer in time, else a refusal in its own words.
PowerAnswer answerOfError(const QDBusMessage& error);

} // namespace nocturo::platform::logind
