#include "tray_icon.h"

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
                    else if (reason == QSystemTrayIcon::Context)
                        emit menuRequested();
                });
    }

    bool add(const QIcon& picture) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        icon_.setIcon(picture);
        icon_.show();
        return true;
    }

private:
    QSystemTrayIcon icon_;
};

} // namespace

std::unique_ptr<TrayIcon> makeSystemTrayIcon()
{
    return std::make_unique<SystemTrayIcon>();
}
