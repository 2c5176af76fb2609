// The floor for the start-up benchmark: the least a Qt 6 Widgets program with
// Nocturo's visible parts can do (a fixed 333 x 139 window and a tray icon with a
// 16 x 16 picture). Nocturo's start time and memory are judged against it.
#include <QApplication>
#include <QColor>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("floor_window"));

    QPixmap picture(16, 16);
    picture.fill(QColor(Qt::red));
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor window"));
    window.setFixedSize(333, 139);
    window.show();

    return QApplication::exec();
}
