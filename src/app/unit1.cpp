#include "unit1.h"

#include "error_display.h"
#include "errors.h"
#include "font_families.h"
#include "picture_pixels.h"
#include "pictures.h"
#include "system_sleep.h"
#include "time_text.h"
#include "window_minimising.h"
#include "window_placement.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <array>

TForm1* Form1 = nullptr;

namespace {

using namespace nocturo;

const QColor kNavy(0, 0, 128);

// Faces the window was designed with, each followed by its nearest free look-alikes.
const QStringList kSansSerif{"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                             "DejaVu Sans"};
const QStringList kSmallFonts{"Small Fonts", "Liberation Sans", "DejaVu Sans"};
const QStringList kSystem{"System", "Liberation Sans", "DejaVu Sans"};
const QStringList kArial{"Arial", "Liberation Sans", "DejaVu Sans"};
const QStringList kVerdana{"Verdana", "DejaVu Sans"};

QFont fontOf(const QStringList& families, int pixelHeight, bool bold)
{
    QFont font;
    font.setFamilies(installedFamilies(families));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

QTimer* makeTimer(int intervalMs, QObject* owner)
{
    auto* timer = new QTimer(owner);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    return timer;
}

// A button that shows only its glyph (enabled and disabled image, each glyphSize
// square): its hint is its tooltip and, for screen readers, its name.
void setUpGlyphButton(QAbstractButton* button, const QRect& geometry, const PicturePixels& glyph,
                      int glyphSize, const QString& hint)
{
    button->setGeometry(geometry);
    button->setIcon(glyphIcon(glyph, 2));
    button->setIconSize(QSize(glyphSize, glyphSize));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}

// Minimises a window once the window manager has it on the screen: a manager takes no
// minimise request for a window it does not manage yet. GNOME Shell (44 and later) calls
// the window iconic for a moment while it takes it in, and may put it in the normal
// state after a request that came meanwhile. So the request waits until the window is
// exposed and in the normal state, and is made again (a few times at most) when the
// manager puts it back in the normal state before it has it minimised.
class MinimiseWhenShown final : public QObject {
public:
    MinimiseWhenShown(QWindow* handle, QWidget* window)
        : QObject(window), handle_(handle), window_(window)
    {
        handle->installEventFilter(this);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget's state is up to date when the widget hears of the change.
        if ((watched == handle_ && event->type() == QEvent::Expose) ||
            (watched == window_ && event->type() == QEvent::WindowStateChange))
            minimiseIfShown();
        return false;
    }

private:
    void minimiseIfShown()
    {
        if (finished_)
            return;
        if (!window_->isVisible()) {
            finish();
            return;
        }
        if (!handle_->isExposed())
            return;
        if (window_->isMinimized()) {
            if (requests_ > 0 && minimisedByWindowManager(handle_, true, true))
                finish();
            return;
        }
        if (requests_ == maxRequests) {
            finish();
            return;
        }
        ++requests_;
        window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
        // Qt's own request is not sent when Qt asked for this state last.
        requestMinimiseFromWindowManager(handle_);
    }

    void finish()
    {
        finished_ = true;
        handle_->removeEventFilter(this);
        window_->removeEventFilter(this);
        deleteLater();
    }

    static constexpr int maxRequests = 3;
    QWindow* handle_;
    QWidget* window_;
    int requests_ = 0;
    bool finished_ = false;
};

// The behaviour's services, with the system's sleep locks where there is a system.
FormServices withSleepLocks(WindowServices services, SystemSleep* sleep)
{
    if (sleep)
        services.holdSleepLocks = [sleep](const SleepLocks& locks) { sleep->hold(locks); };
    return services;
}

// Qt's Wayland platforms ("wayland", "wayland-egl", ...): no minimised state is told, and
// activation needs a token.
bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

TForm1::TForm1(WindowServices services)
    : QWidget(nullptr), makeTrayIcon_(std::move(services.makeTrayIcon)),
      makeDesktopNotification_(std::move(services.makeDesktopNotification)),
      sleep_(services.makeSystemSleep ? services.makeSystemSleep() : nullptr),
      makeWindowList_(std::move(services.makeWindowList)),
      handlers_(*this, withSleepLocks(std::move(services), sleep_.get()))
{
    Form1 = this;
    TrayIcon1 = makeTrayIcon_();
    composeTrayIcon();
    composeControls();
    awaitNotificationArea();
    wireEvents();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::composeControls()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    caption_ = QStringLiteral("Nocturo rel. 1.3");
    setWindowTitle(caption_);
    setFixedSize(333, 139);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(222, 226, 237));
    setPalette(palette);
    setAutoFillBackground(true);

    Timer1 = makeTimer(1000, this);

    BitBtn1 = new QPushButton(this);
    setUpGlyphButton(BitBtn1, QRect(284, 68, 32, 32), picture_pixels::start, 22,
                     QStringLiteral("Start!"));

    // Graphic controls first, so that every windowed control lies above them.
    Shape1 = new TShape(QColor(218, 233, 243), 14, this);
    Shape1->setGeometry(82, 40, 185, 57);
    Shape1->lower();
    const struct {
        QLabel** label;
        const char* text;
        int left;
        int width;
    } labels[] = {
        {&Label2, "Ore", 98, 19}, {&Label3, "Minuti", 154, 33}, {&Label4, "Secondi", 210, 42}};
    for (const auto& caption : labels) {
        auto* label = new QLabel(QString::fromLatin1(caption.text), this);
        label->setGeometry(caption.left, 48, caption.width, 11);
        label->setFont(fontOf(kSmallFonts, 9, true));
        setTextColour(label, kNavy);
        label->stackUnder(BitBtn1);
        *caption.label = label;
    }
    Shape1->stackUnder(Label2);

    const struct {
        QLineEdit** edit;
        TUpDown** upDown;
        QLabel* label;
        int left;
        int max;
    } fields[] = {{&Edit1, &UpDown1, Label2, 98, 24},
                  {&Edit2, &UpDown2, Label3, 154, 60},
                  {&Edit3, &UpDown3, Label4, 210, 60}};
    for (const auto& field : fields) {
        auto* edit = new QLineEdit(this);
        edit->setGeometry(field.left, 64, 25, 24);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setFont(fontOf(kSystem, 13, true));
        QPalette editPalette = edit->palette();
        editPalette.setColor(QPalette::Base, QColor(240, 247, 251));
        editPalette.setColor(QPalette::Text, Qt::black);
        edit->setPalette(editPalette);
        edit->setAccessibleName(field.label->text());
        auto* upDown = new TUpDown(edit, -1, field.max, this);
        upDown->setGeometry(field.left + 25, 64, 16, 24);
        upDown->setAccessibleFieldName(field.label->text());
        *field.edit = edit;
        *field.upDown = upDown;
    }

    RadioButton1 = new QRadioButton(QStringLiteral("alle:"), this);
    RadioButton1->setGeometry(18, 48, 57, 17);
    RadioButton2 = new QRadioButton(QStringLiteral("tra:"), this);
    RadioButton2->setGeometry(18, 72, 49, 17);
    for (auto* radio : {RadioButton1, RadioButton2}) {
        radio->setFont(fontOf(kArial, 13, true));
        setTextColour(radio, kNavy);
    }
    RadioButton1->setChecked(true);
    RadioButton2->setFocusPolicy(Qt::ClickFocus);

    Timer2 = makeTimer(1000, this);

    CheckBox1 =
        new QCheckBox(QStringLiteral("Avvia il COUNTDOWN all'apertura del programma"), this);
    CheckBox1->setGeometry(16, 112, 313, 17);
    CheckBox1->setToolTip(
        QStringLiteral("Avvia il COUNTDOWN 5 secondi dopo l'apertura del programma"));
    CheckBox1->setFont(fontOf(kArial, 12, true));
    setTextColour(CheckBox1, kNavy);

    Timer3 = makeTimer(5000, this);

    SpeedButton1 = new QToolButton(this);
    setUpGlyphButton(SpeedButton1, QRect(288, 37, 25, 25), picture_pixels::save, 20,
                     QStringLiteral("Salva le impostazioni"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setGeometry(114, 8, 121, 21);
    ComboBox1->addItems({QStringLiteral("Spegni il PC"), QStringLiteral("Riavvia il PC")});
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setFont(fontOf(kVerdana, 11, true));
    setTextColour(ComboBox1, kNavy);

    // The window's own font comes last: no control shows text in it, and set first it
    // would be loaded at start for nothing, by each edit box's first text layout.
    setFont(fontOf(kSansSerif, 11, false));

    setTabOrder(BitBtn1, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, CheckBox1);
    setTabOrder(CheckBox1, ComboBox1);
    BitBtn1->setFocus();
}

void TForm1::composeTrayIcon()
{
    if (!TrayIcon1)
        throwTrayIconNotAdded();
    PopupMenu1 = new QMenu(this);
    Esci1 = PopupMenu1->addAction(QStringLiteral("&Apri"));
    Esci2 = PopupMenu1->addAction(QStringLiteral("&Chiudi"));
    TrayIcon1->add(clockPicture(), PopupMenu1);
    if (makeWindowList_)
        windowList_ = makeWindowList_();
    // Where the start waits for the icon (see awaitNotificationArea), the icon goes to
    // the notification area now, and the tray takes it while the controls are made.
    // Elsewhere it goes there once the window is shown.
    if (!windowListsWindows())
        TrayIcon1->placeNow();
}

bool TForm1::windowListsWindows() const
{
    return windowList_ && windowList_->listsWindows();
}

void TForm1::awaitNotificationArea()
{
    // A window manager's list can bring the window back whatever the notification area
    // turns out to be. Without one only the icon could: the start waits for the first
    // look at the notification area, which waits on no tray host, and ends with the
    // error when there is none.
    if (!windowListsWindows()) {
        if (TrayIcon1->presence() == TrayIcon::Presence::Unknown) {
            QEventLoop firstLook;
            connect(TrayIcon1.get(), &TrayIcon::presenceChanged, &firstLook, &QEventLoop::quit);
            firstLook.exec();
        }
        if (TrayIcon1->presence() != TrayIcon::Presence::Present)
            throwTrayIconNotAdded();
    }
    reportDesktop();
}

void TForm1::reportDesktop()
{
    handlers_.DesktopChanged(
        {.notificationArea = TrayIcon1->presence() == TrayIcon::Presence::Present,
         .windowList = windowListsWindows()});
}

void TForm1::wireEvents()
{
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(Timer3); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(Edit1); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(Edit2); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(Edit3); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(CheckBox1); });
    connect(Esci1, &QAction::triggered, this, [this] { Esci1Click(Esci1); });
    connect(Esci2, &QAction::triggered, this, [this] { Esci2Click(Esci2); });
    connect(TrayIcon1.get(), &TrayIcon::restoreRequested, this, &TForm1::Restore);
    connect(TrayIcon1.get(), &TrayIcon::menuRequested, this, &TForm1::ShowMenu);
    // The warning before the firing: a click on it is "&Apri", its "Chiudi" "&Chiudi".
    connect(TrayIcon1.get(), &TrayIcon::balloonClicked, this, [this] { Esci1Click(Esci1); });
    connect(TrayIcon1.get(), &TrayIcon::presenceChanged, this, &TForm1::reportDesktop);
    if (sleep_) {
        connect(sleep_.get(), &SystemSleep::sleepAnnounced, this,
                [this] { runTrapped(*this, [this] { handlers_.SleepAnnounced(); }); });
        connect(sleep_.get(), &SystemSleep::wakeAnnounced, this,
                [this] { runTrapped(*this, [this] { handlers_.WakeAnnounced(); }); });
    }
    if (windowList_)
        connect(windowList_.get(), &WindowList::changed, this, &TForm1::reportDesktop);
    // The selected radio button is the one tab stop of the pair.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool checked) {
        RadioButton1->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        RadioButton2->setFocusPolicy(checked ? Qt::ClickFocus : Qt::StrongFocus);
    });
}

void TForm1::composeDesktopNotification()
{
    if (notification_ || !makeDesktopNotification_)
        return;
    notification_ = makeDesktopNotification_();
    if (!notification_)
        return;
    connect(notification_.get(), &DesktopNotification::clicked, this,
            [this] { Esci1Click(Esci1); });
    connect(notification_.get(), &DesktopNotification::closeChosen, this,
            [this] { Esci2Click(Esci2); });
    connect(notification_.get(), &DesktopNotification::unavailable, TrayIcon1.get(),
            &TrayIcon::showBalloon);
}

void TForm1::centreOnDesktop()
{
    ::centreOnDesktop(this);
}

// --- Handlers ---------------------------------------------------------------

void TForm1::Timer1Timer(QObject* /*Sender*/)
{
    handlers_.Timer1Timer();
}

void TForm1::BitBtn1Click(QObject* /*Sender*/)
{
    handlers_.BitBtn1Click();
}

void TForm1::Edit1Change(QObject* /*Sender*/)
{
    handlers_.Edit1Change();
}

void TForm1::Edit2Change(QObject* /*Sender*/)
{
    handlers_.Edit2Change();
}

void TForm1::Edit3Change(QObject* /*Sender*/)
{
    handlers_.Edit3Change();
}

void TForm1::TrayIcon1Restore(QObject* /*Sender*/)
{
    handlers_.TrayIcon1Restore();
}

void TForm1::Timer2Timer(QObject* /*Sender*/)
{
    handlers_.Timer2Timer();
}

void TForm1::FormCreate(QObject* /*Sender*/)
{
    handlers_.FormCreate();
}

void TForm1::Timer3Timer(QObject* /*Sender*/)
{
    handlers_.Timer3Timer();
}

void TForm1::SpeedButton1Click(QObject* /*Sender*/)
{
    handlers_.SpeedButton1Click();
}

void TForm1::CheckBox1Click(QObject* /*Sender*/)
{
    handlers_.CheckBox1Click();
}

void TForm1::Esci1Click(QObject* /*Sender*/)
{
    handlers_.Esci1Click();
}

void TForm1::Esci2Click(QObject* /*Sender*/)
{
    handlers_.Esci2Click();
}

void TForm1::Restore()
{
    handlers_.Restore();
}

void TForm1::Minimize()
{
    handlers_.Minimize();
}

void TForm1::ShowMenu()
{
    PopupMenu1->popup(QCursor::pos());
}

// --- What the behaviour asks of the window ----------------------------------

// The enumerations list the components in this order.
TUpDown* TForm1::upDownOf(TimeField field) const
{
    const std::array upDowns{UpDown1, UpDown2, UpDown3};
    return upDowns.at(static_cast<std::size_t>(field));
}

QWidget* TForm1::controlOf(FormControl control) const
{
    const std::array<QWidget*, 7> controls{BitBtn1, RadioButton1, RadioButton2, CheckBox1,
                                           UpDown1, UpDown2,      UpDown3};
    return controls.at(static_cast<std::size_t>(control));
}

QTimer* TForm1::timerOf(FormTimer timer) const
{
    const std::array timers{Timer1, Timer2, Timer3};
    return timers.at(static_cast<std::size_t>(timer));
}

std::string TForm1::fieldText(TimeField field) const
{
    return upDownOf(field)->associate()->text().toStdString();
}

int TForm1::spinPosition(TimeField field) const
{
    return upDownOf(field)->position();
}

void TForm1::setSpinPosition(TimeField field, int value)
{
    upDownOf(field)->setPosition(value);
}

bool TForm1::isChecked(FormControl control) const
{
    const auto* button = qobject_cast<const QAbstractButton*>(controlOf(control));
    return button && button->isChecked();
}

void TForm1::setChecked(FormControl control, bool checked)
{
    // The radio buttons are exclusive; the check box's toggled signal runs CheckBox1Click.
    if (auto* button = qobject_cast<QAbstractButton*>(controlOf(control)))
        button->setChecked(checked);
}

int TForm1::comboIndex() const
{
    return ComboBox1->currentIndex();
}

void TForm1::setComboIndex(int index)
{
    ComboBox1->setCurrentIndex(index);
}

void TForm1::enableControl(FormControl control, bool enabled)
{
    QWidget* widget = controlOf(control);
    // A disabled control hands its focus on. Qt's Wayland support then asks the compositor
    // to activate the window again, with the serial of the click or key that armed it;
    // KWin grants that after the window was minimised, and the window comes back.
    const bool movesFocus = !enabled && widget->hasFocus() && onWayland();
    const QSignalBlocker quietFocusChange(movesFocus ? qApp : nullptr);
    widget->setEnabled(enabled);
}

void TForm1::enableTimer(FormTimer timer, bool enabled)
{
    // QTimer::start would restart a running interval.
    QTimer* qtimer = timerOf(timer);
    if (!enabled)
        qtimer->stop();
    else if (!qtimer->isActive())
        qtimer->start();
}

void TForm1::setCaption(const std::string& caption)
{
    caption_ = QString::fromStdString(caption);
    // A hidden window's title is seen by nobody, and each change costs a round trip
    // to the window system: it is applied when the window is shown again.
    if (isVisible())
        setWindowTitle(caption_);
}

std::string TForm1::timeText(const TimeOfDay& time) const
{
    return ::timeText(QTime(time.hour, time.minute, time.second)).toStdString();
}

void TForm1::hideForm()
{
    framePlace_.remember(this);
    hide();
}

void TForm1::showForm()
{
    framePlace_.restore(this);
    // xdg-shell tells a client nothing of a minimise: a window that looks shown to us but
    // is not active may be minimised, and without a token that the compositor grants,
    // activating it does nothing. A window mapped anew is never minimised, and it takes
    // the token, if any, with it.
    if (isVisible() && !isActiveWindow() && onWayland())
        hide();
    show();
    raise();
    activateWindow();
}

void TForm1::showFormMinimized()
{
    framePlace_.restore(this);
    // A window that was hidden maps in the normal state whatever Qt is told (GNOME
    // Shell): it is minimised once it shows.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    new MinimiseWhenShown(windowHandle(), this);
}

void TForm1::closeForm()
{
    close();
}

bool TForm1::isApplicationMinimized() const
{
    return isMinimized();
}

void TForm1::unminimizeApplication()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

void TForm1::showApplication()
{
    // The main window carries the taskbar entry here: it comes back with the window.
}

void TForm1::minimizeApplication()
{
    if (!isMinimized())
        setWindowState(windowState() | Qt::WindowMinimized);
}

void TForm1::hideApplication()
{
    // Hidden, the window leaves the taskbar too; only the icon leads back.
    framePlace_.remember(this);
    hide();
}

void TForm1::showError(const std::string& text)
{
    showErrorText(QString::fromStdString(text));
}

void TForm1::showWarning(const std::string& text)
{
    showWarningText(QString::fromStdString(text));
}

void TForm1::showShutdownWarning(const std::string& title, const std::string& text)
{
    const QString qtitle = QString::fromStdString(title);
    const QString qtext = QString::fromStdString(text);
    composeDesktopNotification();
    if (notification_)
        notification_->show(qtitle, qtext, programPicture().pixmap(32, 32).toImage());
    else
        TrayIcon1->showBalloon(qtitle, qtext);
}

void TForm1::withdrawShutdownWarning()
{
    if (notification_)
        notification_->withdraw();
    TrayIcon1->hideBalloon();
}

void TForm1::showEvent(QShowEvent* event)
{
    if (windowTitle() != caption_)
        setWindowTitle(caption_);
    QWidget::showEvent(event);
    // The first frame shows no warning: the notification service's subscriptions on the
    // session bus are made once the window is on the screen. The first warning comes a
    // timer tick after Start at the earliest.
    if (!notification_ && makeDesktopNotification_)
        QTimer::singleShot(0, this, &TForm1::composeDesktopNotification);
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only the window system's changes are spontaneous: the program's own restores take
    // their way through the handlers already.
    if (event->type() == QEvent::WindowStateChange && event->spontaneous() && isVisible() &&
        !isMinimized() &&
        static_cast<const QWindowStateChangeEvent*>(event)->oldState().testFlag(
            Qt::WindowMinimized))
        handlers_.WindowListRestore();
    // A window manager that takes a window in (at its show, or when the manager itself
    // starts) may call it iconic for a moment before it puts it on the screen (GNOME
    // Shell, while its frame is made): hiding it then would lose it. The manager's mark
    // tells a real minimise apart, even when the window left the screen before Qt
    // reported the state (KWin unmaps it first); without the mark, only a window on the
    // screen is minimised by the user.
    // Hidden only after the state change is done; a restore may have come first.
    const QWindow* handle = windowHandle();
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        const bool onScreen = handle != nullptr && handle->isExposed();
        QTimer::singleShot(0, this, [this, onScreen] {
            if (isVisible() && minimisedByWindowManager(windowHandle(), isMinimized(), onScreen))
                Minimize();
        });
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The program ends: nothing it showed may outlive it.
    withdrawShutdownWarning();
    emit closed();
}
