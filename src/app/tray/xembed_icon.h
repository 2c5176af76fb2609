#pragma once
// The program's own icon in an XEmbed tray (freedesktop.org's system tray protocol): a
// small window of the program that asks the tray to take it into its socket. The program
// docks it itself rather than through QSystemTrayIcon, whose choice between XEmbed and a
// StatusNotifierItem differs from one Qt version to the next.

#include <QAbstractNativeEventFilter>
#include <QIcon>
#include <QRect>
#include <QWidget>

class XEmbedIcon final : public QWidget, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Asks the tray whose window is `tray` to dock the icon. A tray that draws in a visual
    // with an alpha channel (`translucent`) shows what is behind the icon's clear pixels
    // by itself; with any other the icon paints its background.
    XEmbedIcon(const QIcon& picture, quint32 tray, bool translucent);
    ~XEmbedIcon() override;
    XEmbedIcon(const XEmbedIcon&) = delete;
    XEmbedIcon& operator=(const XEmbedIcon&) = delete;

    [[nodiscard]] quint32 tray() const { return tray_; }
    // Whether the tray has taken the icon into its socket. Until then there is no icon:
    // a tray that is hung, or that ignores the request, may never take it.
    [[nodiscard]] bool inTray() const { return inTray_; }
    // Where the icon is on the screen. Qt does not know the tray's socket the icon sits
    // in, so the X server is asked.
    [[nodiscard]] QRect screenGeometry() const;

    // Shows the icon once the tray has taken it, and emits takenByTray.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void takenByTray();
    // A double click of any button.
    void restoreRequested();
    // The right button released.
    void menuRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QPixmap trayBackground();

    QIcon picture_;
    quint32 tray_;
    bool translucent_;
    quint32 root_ = 0;
    bool inTray_ = false;
};
