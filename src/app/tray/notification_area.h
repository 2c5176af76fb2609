#pragma once
// Watches the desktop for a notification area that could show the program's icon, and
// never waits on one: a tray host that is busy or hung must not stall the window or its
// timers. Two kinds exist on Linux: an XEmbed tray (the owner of the X selection
// _NET_SYSTEM_TRAY_S0, asked of the X server) and a StatusNotifierItem host (a
// org.kde.StatusNotifierWatcher on the session bus that reports a registered host,
// asked without waiting for its answer).

#include <QObject>

#include <memory>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QTimer;
class XEmbedTrayWatch;

class NotificationAreaWatch final : public QObject {
    Q_OBJECT
public:
    // What the watcher last said of its host.
    enum class Host {
        Asking,       // the first answer is still awaited
        Registered,   // a host shows StatusNotifierItems
        None,         // no watcher, or a watcher without a host
        Unresponsive, // a watcher that did not answer in time: busy or hung
    };

    explicit NotificationAreaWatch(QObject* parent = nullptr);
    ~NotificationAreaWatch() override;
    NotificationAreaWatch(const NotificationAreaWatch&) = delete;
    NotificationAreaWatch& operator=(const NotificationAreaWatch&) = delete;

    [[nodiscard]] bool xembedTray() const;
    // The tray's window (0 when there is none): an icon docks there, and docks anew
    // when another one takes its place.
    [[nodiscard]] quint32 xembedTrayWindow() const;
    // Changes with each new tray, also one that got the window id of the tray before.
    [[nodiscard]] unsigned xembedTraySerial() const;
    // Whether the tray draws its icons in a visual with an alpha channel.
    [[nodiscard]] bool xembedTrayHasAlpha() const;
    [[nodiscard]] Host statusNotifierHost() const { return host_; }
    // Takes the watcher's answer when it has come, without waiting for the event loop to
    // deliver it; nothing when it has not.
    void takeArrivedAnswer();

signals:
    void changed();

private slots:
    void askWatcher();

private:
    void setHost(Host host);

    std::unique_ptr<XEmbedTrayWatch> xembed_;
    Host host_ = Host::Asking;
    QDBusServiceWatcher* watcherOwner_ = nullptr;
    QTimer* retry_ = nullptr;
    // A watcher that did not answer is asked again after growing pauses, for as long as
    // it stays silent: at login the desktop may be slow for a while.
    QTimer* askSilentAgain_ = nullptr;
    int silentAnswers_ = 0;
    // The latest question; answers to earlier ones are stale.
    QDBusPendingCallWatcher* pending_ = nullptr;
    int retriesLeft_ = 0;
};
