/*
 * Fills a small frameless window with a title and a text, puts it beside a given icon rectangle
 * and hides it again after a minute or at a press. The window is built once and reused: each
 * showing replaces the texts, measures, moves and restarts the one timer.
 */
#include "tray_balloon.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kBalloonLifetimeMs = 60'000;
constexpr int kBalloonGap = 4;

} // namespace

TrayBalloon::TrayBalloon()
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), title_(new QLabel(this)),
      text_(new QLabel(this))
{
    setAttribute(Qt::WA_QuitOnClose, false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(text_);
    lifetime_.setSingleShot(true);
    lifetime_.setInterval(kBalloonLifetimeMs);
    connect(&lifetime_, &QTimer::timeout, this, &QWidget::hide);
}

void TrayBalloon::showNear(const QString& title, const QString& text, const QRect& icon)
{
    title_->setText(title);
    text_->setText(text);
    // The new texts set the size, which the placement below reads through width() and height().
    adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    // Without any screen the area is the balloon's own size at the origin, so it lands at 0,0.
    const QRect area = screen != nullptr ? screen->geometry() : QRect(QPoint(), size());
    // Above an icon in the lower half of the screen, below one in the upper half; along
    // the edge centred on the icon as far as the screen allows.
    const int y = icon.center().y() > area.center().y() ? icon.top() - height() - kBalloonGap
                                                        : icon.bottom() + 1 + kBalloonGap;
    const int x = icon.center().x() - width() / 2;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // forbids; an oversized balloon starts at the left or top edge. On a 1920 pixel wide screen, a
    // 200 wide balloon wanted at 1800 moves to 1720.
    move(std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - width())),
         std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    show();
    raise();
    lifetime_.start();
}

void TrayBalloon::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    lifetime_.stop();
    hide();
    emit clicked();
}
