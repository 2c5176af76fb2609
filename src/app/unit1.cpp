#include "unit1.h"

#include "errors.h"
#include "ini_file.h"
#include "pictures.h"
#include "schedule.h"
#include "time_text.h"
#include "whole_number.h"
#include "window_placement.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

std::int32_t TargetSeconds = 0;
std::int32_t RemainingSeconds = 0;
TForm1* Form1 = nullptr;

namespace {

using namespace nocturo;

constexpr auto kSection = "Settings";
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
    font.setFamilies(families);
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

// Enabling a running timer leaves its interval running; QTimer::start would restart it.
void enableTimer(QTimer* timer, bool enabled)
{
    if (!enabled)
        timer->stop();
    else if (!timer->isActive())
        timer->start();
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
void setUpGlyphButton(QAbstractButton* button, const QRect& geometry, const QString& glyph,
                      int glyphSize, const QString& hint)
{
    button->setGeometry(geometry);
    button->setIcon(glyphIcon(glyph, 2));
    button->setIconSize(QSize(glyphSize, glyphSize));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}

std::int32_t readField(const QLineEdit* edit)
{
    return strToInt(edit->text().toStdString());
}

std::filesystem::path toPath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(path.toStdString());
#endif
}

// A time field keeps itself within 0..top: -1 becomes the top value, the wrap
// value becomes 0. Each set runs this again, nested, and then changes nothing.
void applyWrapRule(TUpDown* field)
{
    const int wrapValue = field->maximum();
    if (field->position() == -1)
        field->setPosition(wrapValue - 1);
    if (field->position() == wrapValue)
        field->setPosition(0);
}

} // namespace

TForm1::TForm1(FormServices services) : QWidget(nullptr), services_(std::move(services))
{
    Form1 = this;
    composeControls();
    composeTrayIcon();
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
    setCaption(QStringLiteral("Nocturo rel. 1.3"));
    setWindowTitle(caption_);
    setFixedSize(333, 139);
    setFont(fontOf(kSansSerif, 11, false));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(222, 226, 237));
    setPalette(palette);
    setAutoFillBackground(true);

    Timer1 = makeTimer(1000, this);

    BitBtn1 = new QPushButton(this);
    setUpGlyphButton(BitBtn1, QRect(284, 68, 32, 32), QStringLiteral(":/start.bmp"), 22,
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
        upDown->setAccessibleName(field.label->text());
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
    setUpGlyphButton(SpeedButton1, QRect(288, 37, 25, 25), QStringLiteral(":/save.bmp"), 20,
                     QStringLiteral("Salva le impostazioni"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    PopupMenu1 = new QMenu(this);
    Esci1 = PopupMenu1->addAction(QStringLiteral("&Apri"));
    Esci2 = PopupMenu1->addAction(QStringLiteral("&Chiudi"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setGeometry(114, 8, 121, 21);
    ComboBox1->addItems({QStringLiteral("Spegni il PC"), QStringLiteral("Riavvia il PC")});
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setFont(fontOf(kVerdana, 11, true));
    setTextColour(ComboBox1, kNavy);

    setTabOrder(BitBtn1, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, CheckBox1);
    setTabOrder(CheckBox1, ComboBox1);
    BitBtn1->setFocus();
}

void TForm1::composeTrayIcon()
{
    try {
        TrayIcon1 = services_.makeTrayIcon();
        if (!TrayIcon1 || !TrayIcon1->add(clockPicture(), PopupMenu1))
            throw EOutOfResources("Cannot Create System Shell Notification Icon");
    } catch (const EOutOfResources& error) {
        throw EReadError(readErrorText("TrayIcon1", "Visible", error.what()));
    }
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
    // The selected radio button is the one tab stop of the pair.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool checked) {
        RadioButton1->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        RadioButton2->setFocusPolicy(checked ? Qt::ClickFocus : Qt::StrongFocus);
    });
}

void TForm1::centreOnDesktop()
{
    ::centreOnDesktop(this);
}

// --- Time fields ------------------------------------------------------------

void TForm1::Edit1Change(QObject* /*Sender*/)
{
    applyWrapRule(UpDown1);
}

void TForm1::Edit2Change(QObject* /*Sender*/)
{
    applyWrapRule(UpDown2);
}

void TForm1::Edit3Change(QObject* /*Sender*/)
{
    applyWrapRule(UpDown3);
}

// --- Schedule ---------------------------------------------------------------

void TForm1::BitBtn1Click(QObject* /*Sender*/)
{
    // The clock is read before the timers start, so that no tick can come before
    // the reading it is measured from.
    const ClockReading now = services_.clock->now();
    enableTimer(Timer1, RadioButton1->isChecked());
    enableTimer(Timer2, RadioButton2->isChecked());
    const schedule::TimeFields fields{readField(Edit1), readField(Edit2), readField(Edit3)};
    const schedule::Armed armed = schedule::arm(fields, now);
    TargetSeconds = armed.targetSeconds;
    BitBtn1->setEnabled(false);
    RadioButton1->setEnabled(false);
    RadioButton2->setEnabled(false);
    if (RadioButton2->isChecked()) {
        for (auto* upDown : {UpDown1, UpDown2, UpDown3})
            upDown->setEnabled(false);
    }
    RemainingSeconds = armed.remainingSeconds;
    countdownDeadlineMs_ = armed.deadlineMs;
    previousClockReading_ = now;
    hide();
}

void TForm1::Timer1Timer(QObject* /*Sender*/)
{
    const ClockReading now = services_.clock->now();
    const schedule::TimeFields set{readField(Edit1), readField(Edit2), readField(Edit3)};
    const bool due = schedule::clockDue(set, now, previousClockReading_);
    previousClockReading_ = now;
    if (due) {
        setCaption(QStringLiteral("Shutdown"));
        runShutdownRequest();
        enableTimer(Timer1, false);
    } else {
        setCaptionToTime(now.local);
    }
}

void TForm1::Timer2Timer(QObject* /*Sender*/)
{
    const ClockReading now = services_.clock->now();
    const schedule::CountdownStep step =
        schedule::countdownStep(countdownDeadlineMs_, now.elapsedMs);
    RemainingSeconds = step.remainingSeconds;
    if (!step.due) {
        UpDown1->setPosition(step.hours);
        UpDown2->setPosition(step.minutes);
        UpDown3->setPosition(step.seconds);
        setCaptionToTime(now.local);
    } else {
        UpDown3->setPosition(0);
        enableTimer(Timer2, false);
        setCaption(QStringLiteral("Shutdown"));
        runShutdownRequest();
    }
}

void TForm1::Timer3Timer(QObject* /*Sender*/)
{
    BitBtn1Click(Timer3);
    enableTimer(Timer3, false);
}

void TForm1::CheckBox1Click(QObject* /*Sender*/)
{
    enableTimer(Timer3, false);
}

void TForm1::runShutdownRequest()
{
    // The action is the one selected now, not when the schedule was armed.
    services_.requestShutdown(ComboBox1->currentIndex());
}

void TForm1::setCaption(const QString& caption)
{
    caption_ = caption;
    // A hidden window's title is seen by nobody, and each change costs a round trip
    // to the window system: it is applied when the window is shown again.
    if (isVisible())
        setWindowTitle(caption_);
}

void TForm1::showEvent(QShowEvent* event)
{
    if (windowTitle() != caption_)
        setWindowTitle(caption_);
    QWidget::showEvent(event);
}

void TForm1::setCaptionToTime(const TimeOfDay& time)
{
    setCaption(QStringLiteral("System Time: ") +
               timeText(QTime(time.hour, time.minute, time.second)));
}

// --- Settings ---------------------------------------------------------------

void TForm1::FormCreate(QObject* /*Sender*/)
{
    const IniFile ini(toPath(services_.settingsPath));
    UpDown1->setPosition(strToInt(ini.readString(kSection, "HH", "0")));
    UpDown2->setPosition(strToInt(ini.readString(kSection, "mm", "0")));
    UpDown3->setPosition(strToInt(ini.readString(kSection, "ss", "0")));
    RadioButton2->setChecked(ini.readBool(kSection, "Countdown", false));
    CheckBox1->setChecked(ini.readBool(kSection, "AutoCountdown", false));
    const std::int32_t mode = ini.readInteger(kSection, "mode", 0);
    if (mode != ComboBox1->currentIndex())
        ComboBox1->setCurrentIndex(mode >= 0 && mode < ComboBox1->count() ? mode : -1);
    if (CheckBox1->isChecked())
        enableTimer(Timer3, true);
}

void TForm1::SpeedButton1Click(QObject* /*Sender*/)
{
    IniFile ini(toPath(services_.settingsPath));
    ini.writeBool(kSection, "Countdown", RadioButton2->isChecked());
    ini.writeBool(kSection, "AutoCountdown", CheckBox1->isChecked());
    ini.writeString(kSection, "HH", Edit1->text().toStdString());
    ini.writeString(kSection, "mm", Edit2->text().toStdString());
    ini.writeString(kSection, "ss", Edit3->text().toStdString());
    ini.writeInteger(kSection, "mode", ComboBox1->currentIndex());
}

// --- Notification area ------------------------------------------------------

void TForm1::Restore()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    TrayIcon1Restore(TrayIcon1.get());
}

void TForm1::TrayIcon1Restore(QObject* /*Sender*/)
{
    // Restore has already taken the window out of its minimised state.
    show();
    raise();
    activateWindow();
}

void TForm1::Minimize()
{
    // Hidden, the window leaves the taskbar too; only the icon leads back.
    hide();
}

void TForm1::ShowMenu()
{
    PopupMenu1->popup(QCursor::pos());
}

void TForm1::Esci1Click(QObject* /*Sender*/)
{
    Restore();
}

void TForm1::Esci2Click(QObject* /*Sender*/)
{
    close();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Hidden only after the state change is done; a restore may have come first.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && isVisible())
                Minimize();
        });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closed();
}
