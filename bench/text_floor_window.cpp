// The text floor for the start-up benchmark: a plain Qt 6 Widgets window with the same
// controls, texts, faces and places as Nocturo's window (a list, two radio buttons,
// three read-only fields with their arrows and captions, a check box with a tooltip, two
// picture buttons, a menu) and a tray icon with a 16 x 16 picture and that menu, and
// nothing else: no settings, no buses of its own, no watches. Nocturo's start time and
// memory are judged against it; the bare floor (floor_window.cpp) shows what the texts
// themselves cost.
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Nocturo's faces as fontconfig resolves them on Debian (Liberation Sans stands in for
// the Windows faces, DejaVu Sans for Verdana).
QFont face(const QString& family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QIcon filledPicture(int edge, const QColor& colour)
{
    QPixmap picture(edge, edge);
    picture.fill(colour);
    return QIcon(picture);
}

void setTextColour(QWidget* widget)
{
    QPalette palette = widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, QColor(0, 0, 128));
    widget->setPalette(palette);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("text_floor_window"));
    const QString sans = QStringLiteral("Liberation Sans");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Text floor window"));
    window.setFixedSize(333, 139);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(222, 226, 237));
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    auto* start = new QPushButton(&window);
    start->setGeometry(284, 68, 32, 32);
    start->setIcon(filledPicture(22, Qt::red));
    start->setIconSize(QSize(22, 22));
    start->setToolTip(QStringLiteral("Start!"));

    auto* panel = new QWidget(&window);
    panel->setGeometry(82, 40, 185, 57);
    QPalette panelPalette = panel->palette();
    panelPalette.setColor(QPalette::Window, QColor(218, 233, 243));
    panel->setPalette(panelPalette);
    panel->setAutoFillBackground(true);

    const struct {
        const char* caption;
        int left;
        int width;
    } fields[] = {{"Ore", 98, 19}, {"Minuti", 154, 33}, {"Secondi", 210, 42}};
    for (const auto& field : fields) {
        auto* label = new QLabel(QString::fromLatin1(field.caption), &window);
        label->setGeometry(field.left, 48, field.width, 11);
        label->setFont(face(sans, 9, true));
        setTextColour(label);
        auto* edit = new QLineEdit(QStringLiteral("0"), &window);
        edit->setGeometry(field.left, 64, 25, 24);
        edit->setReadOnly(true);
        edit->setFont(face(sans, 13, true));
        auto* arrows = new QWidget(&window);
        arrows->setGeometry(field.left + 25, 64, 16, 24);
        auto* column = new QVBoxLayout(arrows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (auto arrow : {Qt::UpArrow, Qt::DownArrow}) {
            auto* button = new QToolButton(arrows);
            button->setArrowType(arrow);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            column->addWidget(button);
        }
    }

    auto* at = new QRadioButton(QStringLiteral("alle:"), &window);
    at->setGeometry(18, 48, 57, 17);
    auto* after = new QRadioButton(QStringLiteral("tra:"), &window);
    after->setGeometry(18, 72, 49, 17);
    for (auto* radio : {at, after}) {
        radio->setFont(face(sans, 13, true));
        setTextColour(radio);
    }
    at->setChecked(true);

    auto* autoStart =
        new QCheckBox(QStringLiteral("Avvia il COUNTDOWN all'apertura del programma"), &window);
    autoStart->setGeometry(16, 112, 313, 17);
    autoStart->setToolTip(
        QStringLiteral("Avvia il COUNTDOWN 5 secondi dopo l'apertura del programma"));
    autoStart->setFont(face(sans, 12, true));
    setTextColour(autoStart);

    auto* save = new QToolButton(&window);
    save->setGeometry(288, 37, 25, 25);
    save->setIcon(filledPicture(20, Qt::blue));
    save->setIconSize(QSize(20, 20));
    save->setToolTip(QStringLiteral("Salva le impostazioni"));

    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("&Apri"));
    menu->addAction(QStringLiteral("&Chiudi"));

    auto* action = new QComboBox(&window);
    action->setGeometry(114, 8, 121, 21);
    action->addItems({QStringLiteral("Spegni il PC"), QStringLiteral("Riavvia il PC")});
    action->setCurrentIndex(-1);
    action->setFont(face(QStringLiteral("DejaVu Sans"), 11, true));
    setTextColour(action);

    window.setFont(face(sans, 11, false));
    start->setFocus();

    QSystemTrayIcon tray{filledPicture(16, Qt::red)};
    tray.setContextMenu(menu);
    tray.show();

    window.show();
    return QApplication::exec();
}
