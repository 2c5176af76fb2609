#pragma once

#include <QFrame>
#include <QRect>
#include <QTimer>

class QLabel;

// A notice beside the icon for a desktop without a notification service: a title and a
// text in a small frameless window. It stays up for a minute at most; a click on it
// takes it away and emits clicked.
class TrayBalloon final : public QFrame {
    Q_OBJECT
public:
    TrayBalloon();

    // Shows the notice next to `icon` (screen coordinates), on the side of the screen's
    // middle.
    void showNear(const QString& title, const QString& text, const QRect& icon);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* title_;
    QLabel* text_;
    QTimer lifetime_;
};
