#pragma once
// The main window: the program's whole user interface and the home of its state.
// The time fields hold hours, minutes and seconds; the radio buttons the mode; the
// list the power action; the check box the auto-start option; the three timers the
// state of the schedule.

#include "desktop_notification.h"
#include "form_controls.h"
#include "form_handlers.h"
#include "tray/tray_icon.h"
#include "tray/window_list.h"
#include "window_placement.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class SystemSleep;

// What the window takes from outside, so that tests can put fakes in its place: the
// behaviour's services, the notification-area icon, the desktop's notifications (none:
// notices go to the icon's balloon) and the window manager's list.
struct WindowServices : nocturo::FormServices {
    std::function<std::unique_ptr<TrayIcon>()> makeTrayIcon;
    std::function<std::unique_ptr<DesktopNotification>()> makeDesktopNotification;
    std::function<std::unique_ptr<WindowList>()> makeWindowList;
    // The system's sleep: its locks and announcements (none: the program holds nothing).
    std::function<std::unique_ptr<SystemSleep>()> makeSystemSleep;
};

// The window as Qt draws it. Its behaviour is the core's (FormHandlers); the window
// composes the controls, turns Qt's events into the handlers and carries out what
// they ask of the controls (FormView).
class TForm1 : public QWidget, public nocturo::FormView {
    Q_OBJECT
public:
    // Composes the window with every component. Throws EReadError when nothing could
    // bring the window back once it left the screen (no notification area for the icon,
    // no window manager that lists windows); FormCreate has not run yet then.
    explicit TForm1(WindowServices services);
    ~TForm1() override;

    QTimer* Timer1;
    QPushButton* BitBtn1;
    std::unique_ptr<TrayIcon> TrayIcon1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    TUpDown* UpDown1;
    TUpDown* UpDown2;
    TUpDown* UpDown3;
    TShape* Shape1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QTimer* Timer2;
    QCheckBox* CheckBox1;
    QTimer* Timer3;
    QToolButton* SpeedButton1;
    QMenu* PopupMenu1;
    QAction* Esci1;
    QAction* Esci2;
    QComboBox* ComboBox1;

    // The handlers, as the events run them; each hands over to the core's.
    void Timer1Timer(QObject* Sender);
    void BitBtn1Click(QObject* Sender);
    void Edit1Change(QObject* Sender);
    void Edit2Change(QObject* Sender);
    void Edit3Change(QObject* Sender);
    void TrayIcon1Restore(QObject* Sender);
    void Timer2Timer(QObject* Sender);
    void FormCreate(QObject* Sender);
    void Timer3Timer(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void CheckBox1Click(QObject* Sender);
    void Esci1Click(QObject* Sender);
    void Esci2Click(QObject* Sender);

    // The tray icon's own operations.
    void Restore();
    void Minimize();
    void ShowMenu();

    // The window's caption, also while it is hidden (then it reaches the title bar
    // when the window is shown again).
    [[nodiscard]] const QString& caption() const { return caption_; }

    // Centres the window on the whole desktop, before it is first shown.
    void centreOnDesktop();

signals:
    // The window was closed: the program ends.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void composeControls();
    void composeTrayIcon();
    // Waits, when nothing but the icon could bring the window back, for the first look at
    // the notification area; ends the start with the error when there is none.
    void awaitNotificationArea();
    [[nodiscard]] bool windowListsWindows() const;
    void composeDesktopNotification();
    void wireEvents();
    // Tells the behaviour what the desktop now offers to bring the window back.
    void reportDesktop();

    // What the behaviour asks of the window.
    [[nodiscard]] std::string fieldText(nocturo::TimeField field) const override;
    [[nodiscard]] int spinPosition(nocturo::TimeField field) const override;
    void setSpinPosition(nocturo::TimeField field, int value) override;
    [[nodiscard]] bool isChecked(nocturo::FormControl control) const override;
    void setChecked(nocturo::FormControl control, bool checked) override;
    [[nodiscard]] int comboIndex() const override;
    void setComboIndex(int index) override;
    void enableControl(nocturo::FormControl control, bool enabled) override;
    void enableTimer(nocturo::FormTimer timer, bool enabled) override;
    void setCaption(const std::string& caption) override;
    [[nodiscard]] std::string timeText(const nocturo::TimeOfDay& time) const override;
    void hideForm() override;
    void showForm() override;
    void showFormMinimized() override;
    void closeForm() override;
    [[nodiscard]] bool isApplicationMinimized() const override;
    void unminimizeApplication() override;
    void showApplication() override;
    void minimizeApplication() override;
    void hideApplication() override;
    void showError(const std::string& text) override;
    void showWarning(const std::string& text) override;
    void showShutdownWarning(const std::string& title, const std::string& text) override;
    void withdrawShutdownWarning() override;

    [[nodiscard]] TUpDown* upDownOf(nocturo::TimeField field) const;
    [[nodiscard]] QWidget* controlOf(nocturo::FormControl control) const;
    [[nodiscard]] QTimer* timerOf(nocturo::FormTimer timer) const;

    std::function<std::unique_ptr<TrayIcon>()> makeTrayIcon_;
    std::function<std::unique_ptr<DesktopNotification>()> makeDesktopNotification_;
    std::unique_ptr<DesktopNotification> notification_;
    std::unique_ptr<SystemSleep> sleep_;
    std::function<std::unique_ptr<WindowList>()> makeWindowList_;
    std::unique_ptr<WindowList> windowList_;
    nocturo::FormHandlers handlers_;
    QString caption_;
    FramePlace framePlace_;
};

extern TForm1* Form1;
