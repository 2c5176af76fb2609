#pragma once

#include <QObject>

// Qt chooses between a StatusNotifierItem and an XEmbed icon when an icon is made, and
// asks the StatusNotifierItem watcher to do so, waiting for the answer on the GUI thread
// (an introspection, then a property): a watcher that is hung or still starting would
// stall the window for up to 25 s. With an XEmbed tray at hand that is not needed.
//
// Qt's D-Bus keeps the description of an interface, by the interface's name, for the
// life of the connection, and asks nobody once it has one. This gives it a description
// of the watcher's interface without the property, taken from an object of this
// process: from then on Qt's question finds no host at once, Qt makes an XEmbed icon,
// and no call reaches the watcher. Call it before the icon is made, and only where an
// XEmbed icon is wanted for good (Qt keeps its choice for the icon's life anyway).
void answerQtsTrayQuestionWithXEmbed();

// Stands in for the watcher's interface in Qt's cache: one method Qt never calls this
// way, and no IsStatusNotifierHostRegistered.
class WatcherDescription final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_CLASSINFO("D-Bus Introspection", "  <interface name=\"org.kde.StatusNotifierWatcher\">\n"
                                       "    <method name=\"RegisterStatusNotifierItem\">\n"
                                       "      <arg name=\"service\" type=\"s\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "  </interface>\n")
};
