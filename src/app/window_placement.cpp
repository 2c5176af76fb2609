#include "window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// How long a window manager may take to frame a window it shows again.
constexpr int kFramingWaitMs = 1500;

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

// Watches the window until its frame is known, then puts the frame at its place once
// and goes. Without a window manager the frame never differs from the window: nothing
// to do.
class FramePlacing final : public QObject {
public:
    // place: where the frame goes, from its size.
    FramePlacing(QWidget* window, std::function<QPoint(const QSize&)> place)
        : QObject(window), window_(window), place_(std::move(place))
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
        const QPoint place = place_(frame.size());
        window_->removeEventFilter(this);
        if (frame.topLeft() != place)
            window_->move(place);
        deleteLater();
        return false;
    }

private:
    QWidget* window_;
    std::function<QPoint(const QSize&)> place_;
};

} // namespace

void centreOnDesktop(QWidget* window)
{
    // Before the first show the frame is unknown and taken as the window itself; Qt
    // then asks the window manager to put the frame's top-left here.
    window->move(centredPlace(window->frameGeometry().size()));
    new FramePlacing(window, centredPlace);
}

void FramePlace::remember(const QWidget* window)
{
    // Not yet framed, the window's own place is all there is.
    if (window->isVisible())
        place_ = window->frameGeometry().topLeft();
}

void FramePlace::restore(QWidget* window)
{
    if (!place_ || window->isVisible())
        return;
    const QPoint place = *place_;
    window->move(place);
    // One at a time: a newer place replaces an older one not yet reached.
    delete placing_;
    auto* placing = new FramePlacing(window, [place](const QSize&) { return place; });
    placing_ = placing;
    // A window manager that leaves the frame where it was sends nothing to wait for;
    // a move the user makes later is the user's.
    QTimer::singleShot(kFramingWaitMs, placing, &QObject::deleteLater);
}
