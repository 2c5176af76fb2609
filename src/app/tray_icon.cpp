#include "tray_icon.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>

namespace {

class SystemTrayIcon final : public TrayIcon {
public:
    SystemTrayIcon()
    {
        connect(&icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // Qt reports the first click of a double click as a Trigger:
                    // only the double click itself restores.
                    if (reason == QSystemTrayIcon::DoubleClick)
                        emit doubleClicked();
                    else if (reason == QSystemTrayIcon::Context && !watchingIconWidget_)
                        emit menuRequested();
                });
        // In an XEmbed tray Qt reports the menu at the press of the right button and
        // double clicks of the left button only. The icon's own widget tells more:
        // the menu opens when the right button is released, and a double click of
        // any button restores.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            watchingIconWidget_ = true;
            qApp->installEventFilter(this);
        }
    }

    bool add(const QIcon& picture) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        icon_.setIcon(picture);
        icon_.show();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        // The widget Qt docks in the tray; it is re-created when the tray host restarts.
        if (qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") != 0)
            return false;
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (type == QEvent::MouseButtonDblClick) {
            emit doubleClicked();
            return true;
        }
        if (button != Qt::RightButton)
            return false;
        if (type == QEvent::MouseButtonRelease)
            emit menuRequested();
        return true;
    }

private:
    QSystemTrayIcon icon_;
    bool watchingIconWidget_ = false;
};

} // namespace

std::unique_ptr<TrayIcon> makeSystemTrayIcon()
{
    return std::make_unique<SystemTrayIcon>();
}
