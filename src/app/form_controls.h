#pragma once
// The two controls of the main window that Qt has no ready equivalent for: the
// spin arrows attached to a read-only time field, and the rounded panel.

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

// Spin control of a time field. It holds a signed 16-bit position, writes it into
// its edit box as decimal text whenever it changes (the edit box's change handler
// runs nested inside), and steps by one on a click of an arrow, a held arrow or the
// Up/Down key in its edit box. A step that would leave min..max does nothing.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, int min, int max, QWidget* parent);

    [[nodiscard]] int position() const { return position_; }
    [[nodiscard]] int minimum() const { return min_; }
    [[nodiscard]] int maximum() const { return max_; }
    [[nodiscard]] QLineEdit* associate() const { return associate_; }

    // A wider number keeps only its low 16 bits, read as signed. A value equal to
    // the position changes nothing; one outside min..max (only a hand-edited
    // settings file gives one) takes the nearest end of the range.
    void setPosition(int value);

    // A user's step of +1 or -1.
    void step(int delta);

    // The names a screen reader says: the field's for the control, "<field>: aumenta"
    // and "<field>: diminuisci" for its arrows.
    void setAccessibleFieldName(const QString& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* associate_;
    int min_;
    int max_;
    std::int16_t position_ = 0;
    QToolButton* up_;
    QToolButton* down_;
};

// A filled rectangle with rounded corners and a one-pixel black outline.
class TShape : public QWidget {
public:
    TShape(const QColor& brush, int cornerDiameter, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor brush_;
    int cornerDiameter_;
};
