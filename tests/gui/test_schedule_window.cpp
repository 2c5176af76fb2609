#include "gui_test_main.h"
class T : public QObject {
    Q_OBJECT
};
NOCTURO_GUI_TEST_MAIN(T)
#include "test_schedule_window.moc"
