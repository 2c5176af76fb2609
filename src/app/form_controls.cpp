/*
 * Keeps a number and the text of its edit box in step, and paints a rounded panel. Arrow clicks
 * and the edit box's Up and Down keys meet in step(), which checks the range and hands on to
 * setPosition(), where number and text change together. The constructor writes the first text
 * itself, because setPosition() skips a value equal to the current one.
 */
#include "form_controls.h"

#include "form_view.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

TUpDown::TUpDown(QLineEdit* associate, int min, int max, QWidget* parent)
    : QWidget(parent), associate_(associate), min_(min), max_(max), up_(new QToolButton(this)),
      down_(new QToolButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (auto* arrow : {up_, down_}) {
        arrow->setArrowType(arrow == up_ ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        column->addWidget(arrow);
    }
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    setFocusPolicy(Qt::NoFocus);
    associate_->installEventFilter(this);
    associate_->setText(QString::number(position_));
}

void TUpDown::setPosition(int value)
{
    const std::int16_t position = nocturo::spinPositionFor(value, {min_, max_});
    if (position == position_)
        return;
    // Stored before the text is written, so that a change handler running inside setText() already
    // reads the new position.
    position_ = position;
    associate_->setText(QString::number(position_));
}

void TUpDown::step(int delta)
{
    // Does not wrap round: in a range of 0 to 59, a step up from 59 gives 60 and is dropped.
    const int next = position_ + delta;
    if (next < min_ || next > max_)
        return;
    setPosition(next);
}

void TUpDown::setAccessibleFieldName(const QString& field)
{
    setAccessibleName(field);
    up_->setAccessibleName(field + QStringLiteral(": aumenta"));
    down_->setAccessibleName(field + QStringLiteral(": diminuisci"));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (isEnabled())
                step(key == Qt::Key_Up ? +1 : -1);
            // The key press is consumed even when the control is disabled or at its limit, so the
            // edit box does not act on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TShape::TShape(const QColor& brush, int cornerDiameter, QWidget* parent)
    : QWidget(parent), brush_(brush), cornerDiameter_(cornerDiameter)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(brush_);
    const qreal radius = cornerDiameter_ / 2.0;
    // The inset of half a pixel puts the middle of the one-pixel pen inside the widget, which
    // would otherwise cut off the outline's outer half.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
