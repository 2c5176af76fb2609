#include "window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// left = (desktop width - frame width) / 2, top likewise, a negative result taken as 0.
QPoint centredPlace(const QSize& frame)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect desktop = screen->virtualGeometry();
    return {desktop.left() + std::max(0, (desktop.width() - frame.width()) / 2),
            desktop.top() + std::max(0, (desktop.height() - frame.height()) / 2)};
}

// Watches the window until its frame is known, then centres the frame once and goes.
// Without a window manager the frame never differs from the window: nothing to do.
class FrameCentring final : public QObject {
public:
    explicit FrameCentring(QWidget* window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ ||
            (event->type() != QEvent::Move && event->type() != QEvent::Resize))
            return false;
        const QRect frame = window_->frameGeometry();
        if (frame.size() == window_->size())
            return false;
        const QPoint place = centredPlace(frame.size());
        if (frame.topLeft() != place)
            window_->move(place);
        deleteLater();
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

void centreOnDesktop(QWidget* window)
{
    // Before the first show the frame is unknown and taken as the window itself; Qt
    // then asks the window manager to put the frame's top-left here.
    window->move(centredPlace(window->frameGeometry().size()));
    new FrameCentring(window);
}
