#include "main_window.h"

#include "text.h"
#include "window_class.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstdint>

namespace nocturo::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TForm1";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
// The client area, in pixels at 96 DPI.
constexpr int kClientWidth = 333;
constexpr int kClientHeight = 139;

constexpr COLORREF kFormColour = RGB(222, 226, 237);
constexpr COLORREF kShapeColour = RGB(218, 233, 243);
constexpr COLORREF kEditColour = RGB(240, 247, 251);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr RECT kShape{82, 40, 82 + 185, 40 + 57};
constexpr int kShapeCorner = 14;

constexpr std::array<UINT, 3> kTimerIntervals{1000, 1000, 5000};

// Posted at the end of the build: the tooltips, which nothing shows before the pointer
// rests on a control, are made once the window is on the screen.
constexpr UINT kAddTooltipsMessage = WM_APP + 1;

// Place and size of each control at 96 DPI: left, top, width, height.
struct Place {
    int id;
    int left, top, width, height;
};
constexpr Place kPlaces[] = {
    {kBitBtn1, 284, 68, 32, 32},      {kRadioButton1, 18, 48, 57, 17},
    {kRadioButton2, 18, 72, 49, 17},  {kCheckBox1, 16, 112, 313, 17},
    {kEdit1, 98, 64, 25, 24},         {kUpDown1, 123, 64, 16, 24},
    {kEdit2, 154, 64, 25, 24},        {kUpDown2, 179, 64, 16, 24},
    {kEdit3, 210, 64, 25, 24},        {kUpDown3, 235, 64, 16, 24},
    {kSpeedButton1, 288, 37, 25, 25}, {kLabel2, 98, 48, 19, 11},
    {kLabel3, 154, 48, 33, 11},       {kLabel4, 210, 48, 42, 11},
};
// The list's closed height; it opens below by this much more.
constexpr Place kComboPlace{kComboBox1, 114, 8, 121, 21};
constexpr int kComboDropHeight = 80;
constexpr int kComboItemHeight = 13;

struct FontSpec {
    const wchar_t* face;
    int height; // pixels at 96 DPI
};
// Label, edit, radio button, check box, list: all bold, ANSI_CHARSET.
constexpr FontSpec kFonts[] = {
    {L"Small Fonts", 9}, {L"System", 13}, {L"Arial", 13}, {L"Arial", 12}, {L"Verdana", 11},
};

struct FontUse {
    int id;
    int role;
};

const wchar_t kStartHint[] = L"Start!";
const wchar_t kSaveHint[] = L"Salva le impostazioni";
const wchar_t kCheckBoxCaption[] = L"Avvia il COUNTDOWN all'apertura del programma";
const wchar_t kCheckBoxHint[] = L"Avvia il COUNTDOWN 5 secondi dopo l'apertura del programma";

// The Save button takes no keyboard focus: it presses and clicks without the
// button's own SetFocus. BM_CLICK arrives as a button-down and up at (0, 0).
LRESULT CALLBACK noFocusButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetCapture(button);
        SendMessageW(button, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == button) {
            RECT client{};
            GetClientRect(button, &client);
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            SendMessageW(button, BM_SETSTATE, PtInRect(&client, at), 0);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (GetCapture() == button) {
            const bool pressed = (SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
            ReleaseCapture();
            SendMessageW(button, BM_SETSTATE, FALSE, 0);
            if (pressed)
                SendMessageW(GetParent(button), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
        }
        return 0;
    case WM_CAPTURECHANGED:
        SendMessageW(button, BM_SETSTATE, FALSE, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

} // namespace

void showMessageBox(HWND owner, const std::wstring& text, UINT icon)
{
    MessageBoxW(owner, text.c_str(), L"Nocturo", icon | MB_OK);
}

// --- Building ---------------------------------------------------------------

MainWindow::MainWindow(HINSTANCE instance, HWND application, const Win32Services& services)
    : instance_(instance), application_(application), errorBox_(services.errorBox)
{
    registerClassOnce(instance_, kClassName, &MainWindow::windowProcedure,
                      LoadIconW(instance_, L"MAINICON"), loadSmallIcon(instance_, L"MAINICON"));
    formBrush_ = CreateSolidBrush(kFormColour);
    shapeBrush_ = CreateSolidBrush(kShapeColour);
    editBrush_ = CreateSolidBrush(kEditColour);
    window_ = CreateWindowExW(kExStyle, kClassName, L"Nocturo rel. 1.3", kStyle, 0, 0, 0, 0,
                              application_, nullptr, instance_, this);
    dpi_ = GetDpiForWindow(window_);
    handlers_ = std::make_unique<FormHandlers>(*this, services.form);
    try {
        createControls();
        TrayIcon::Events events{
            .restore = [this] { trapped([this] { handlers_->Restore(); }); },
            .menu =
                [this](UINT command) {
                    if (command == kOpenCommand)
                        trapped([this] { handlers_->Esci1Click(); });
                    else if (command == kCloseCommand)
                        trapped([this] { handlers_->Esci2Click(); });
                },
            .activeForm = [this] { return wasActive_ ? window_ : nullptr; },
            // A click on the warning's balloon is "&Apri".
            .balloonClicked = [this] { trapped([this] { handlers_->Esci1Click(); }); },
        };
        // Until the window is complete the icon shows the program's own picture.
        trayIcon_ = std::make_unique<TrayIcon>(
            instance_, services.shellNotifyIcon, services.shellNotifyIconWide,
            loadSmallIcon(instance_, L"MAINICON"), std::move(events));
    } catch (...) {
        release();
        throw;
    }
    // The controls were made in their places: only their fonts are left to set.
    applyFonts(false);
    PostMessageW(window_, kAddTooltipsMessage, 0, 0);
    clockIcon_ = loadNotificationIcon(instance_, L"CLOCKICON");
    trayIcon_->setIcon(clockIcon_);
    built_ = true;
}

MainWindow::~MainWindow()
{
    release();
}

// Destroyed by its owner at the end, or after a failed build: no quit message.
void MainWindow::release()
{
    built_ = false;
    if (window_) {
        detachWindowObject(window_);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    trayIcon_.reset();
    for (HFONT& font : fonts_) {
        DeleteObject(font);
        font = nullptr;
    }
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(formBrush_), static_cast<HGDIOBJ>(shapeBrush_),
          static_cast<HGDIOBJ>(editBrush_), static_cast<HGDIOBJ>(startGlyph_.bitmap),
          static_cast<HGDIOBJ>(saveGlyph_.bitmap)})
        DeleteObject(object);
    formBrush_ = shapeBrush_ = editBrush_ = nullptr;
    startGlyph_.bitmap = saveGlyph_.bitmap = nullptr;
    if (clockIcon_)
        DestroyIcon(clockIcon_);
    clockIcon_ = nullptr;
}

namespace {

// A two-image glyph; the colour of its bottom-left pixel is transparent.
HBITMAP loadGlyph(HINSTANCE instance, const wchar_t* name, SIZE* image, COLORREF* transparent)
{
    const auto bitmap =
        static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    *image = SIZE{info.bmWidth / 2, info.bmHeight};
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    *transparent = GetPixel(dc, 0, info.bmHeight - 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

} // namespace

// Made in its place for the window's DPI: moving each one afterwards costs a round
// trip to the window server per control.
HWND MainWindow::addControl(int id, const wchar_t* className, const wchar_t* text, DWORD style)
{
    const DWORD exStyle = std::wstring_view(className) == WC_EDITW ? WS_EX_CLIENTEDGE : 0;
    const RECT place = placeOf(id);
    return CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, place.left,
                           place.top, place.right - place.left, place.bottom - place.top, window_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
}

// A control's place and size at the window's DPI; the list's height includes its
// drop-down.
RECT MainWindow::placeOf(int id) const
{
    Place place = kComboPlace;
    place.height += kComboDropHeight;
    for (const Place& each : kPlaces)
        if (each.id == id)
            place = each;
    const int left = scaled(place.left), top = scaled(place.top);
    return RECT{left, top, left + scaled(place.width), top + scaled(place.height)};
}

// In tab order: Start, the mode buttons, the check box, the list; then the controls
// that are no tab stops.
void MainWindow::createControls()
{
    startGlyph_.bitmap =
        loadGlyph(instance_, L"STARTGLYPH", &startGlyph_.image, &startGlyph_.transparent);
    saveGlyph_.bitmap =
        loadGlyph(instance_, L"SAVEGLYPH", &saveGlyph_.image, &saveGlyph_.transparent);

    // The glyph buttons draw only their glyphs: their window texts, the hints, are their
    // names for screen readers.
    addControl(kBitBtn1, WC_BUTTONW, kStartHint, BS_OWNERDRAW | WS_TABSTOP | WS_GROUP);
    addControl(kRadioButton1, WC_BUTTONW, L"alle:", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP);
    addControl(kRadioButton2, WC_BUTTONW, L"tra:", BS_AUTORADIOBUTTON);
    addControl(kCheckBox1, WC_BUTTONW, kCheckBoxCaption, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP);
    HWND combo = addControl(kComboBox1, WC_COMBOBOXW, L"",
                            CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Spegni il PC"));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Riavvia il PC"));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);

    const struct {
        int label;
        const wchar_t* caption;
        int edit, upDown, max;
    } fields[] = {{kLabel2, L"Ore", kEdit1, kUpDown1, 24},
                  {kLabel3, L"Minuti", kEdit2, kUpDown2, 60},
                  {kLabel4, L"Secondi", kEdit3, kUpDown3, 60}};
    for (const auto& field : fields) {
        // Each label just before its field: there the system's accessibility proxy finds
        // the field's name.
        addControl(field.label, WC_STATICW, field.caption, SS_LEFT | SS_NOPREFIX);
        HWND edit = addControl(field.edit, WC_EDITW, L"0", ES_READONLY | ES_AUTOHSCROLL | WS_GROUP);
        HWND upDown = addControl(field.upDown, UPDOWN_CLASSW, nullptr,
                                 UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_ALIGNRIGHT);
        SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        // Aligned to its buddy, the up-down has moved itself and narrowed the edit box.
        for (HWND placed : {edit, upDown})
            placeControl(placed);
        SendMessageW(upDown, UDM_SETRANGE32, static_cast<WPARAM>(-1), field.max);
        SendMessageW(upDown, UDM_SETPOS32, 0, 0);
    }

    HWND save = addControl(kSpeedButton1, WC_BUTTONW, kSaveHint, BS_OWNERDRAW);
    SetWindowSubclass(save, &noFocusButtonProcedure, 0, 0);

    // Unthemed, so that their navy text shows under visual styles too.
    for (int id : {kRadioButton1, kRadioButton2, kCheckBox1})
        SetWindowTheme(control(id), L"", L"");
    SendMessageW(control(kRadioButton1), BM_SETCHECK, BST_CHECKED, 0);
}

void MainWindow::addTooltips()
{
    tooltip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
    const struct {
        int id;
        const wchar_t* hint;
    } hints[] = {{kSpeedButton1, kSaveHint}, {kBitBtn1, kStartHint}, {kCheckBox1, kCheckBoxHint}};
    for (const auto& hint : hints) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(control(hint.id));
        tool.lpszText = const_cast<wchar_t*>(hint.hint);
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

int MainWindow::scaled(int pixels) const
{
    return MulDiv(pixels, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

SIZE MainWindow::windowSizeFor(UINT dpi) const
{
    RECT frame{0, 0, MulDiv(kClientWidth, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
               MulDiv(kClientHeight, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// Places, sizes and fonts for the window's DPI: at 96 exactly the designed pixels.
void MainWindow::applyDpi(UINT dpi)
{
    dpi_ = dpi;
    applyFonts(true);
    for (const Place& place : kPlaces)
        placeControl(control(place.id));
    placeControl(control(kComboBox1));
}

void MainWindow::placeControl(HWND which) const
{
    const RECT at = placeOf(GetDlgCtrlID(which));
    SetWindowPos(which, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The fonts for the window's DPI, and what depends on them: the list's heights and the
// time fields' margins. REDRAW when the window is already on the screen.
void MainWindow::applyFonts(bool redraw)
{
    for (std::size_t role = 0; role < fonts_.size(); ++role) {
        HFONT old = fonts_[role];
        fonts_[role] = CreateFontW(-scaled(kFonts[role].height), 0, 0, 0, FW_BOLD, FALSE, FALSE,
                                   FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFonts[role].face);
        if (old)
            DeleteObject(old);
    }
    constexpr FontUse kFontUses[] = {
        {kLabel2, kLabelFont},       {kLabel3, kLabelFont},       {kLabel4, kLabelFont},
        {kEdit1, kEditFont},         {kEdit2, kEditFont},         {kEdit3, kEditFont},
        {kRadioButton1, kRadioFont}, {kRadioButton2, kRadioFont}, {kCheckBox1, kCheckFont},
        {kComboBox1, kComboFont},
    };
    for (const FontUse& use : kFontUses)
        SendMessageW(control(use.id), WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[use.role]),
                     redraw);
    // No margins inside the time fields, as the bitmap "System" font has them on
    // Windows: a scalable face put in its place (where the system lacks it) would get
    // margins of half a character each side, and two digits would no longer fit.
    for (int id : {kEdit1, kEdit2, kEdit3})
        SendMessageW(control(id), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    HWND combo = control(kComboBox1);
    // The closed list's height is its selection field plus a 3-pixel border above and below.
    SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), scaled(kComboPlace.height) - 6);
    SendMessageW(combo, CB_SETITEMHEIGHT, 0, scaled(kComboItemHeight));
}

// --- Start-up ---------------------------------------------------------------

void MainWindow::create()
{
    trapped([this] { handlers_->FormCreate(); });
}

void MainWindow::showCentred()
{
    if (!window_)
        return;
    if (!shownOnce_) {
        // Centred on the desktop that all monitors form, never off its top-left.
        const SIZE size = windowSizeFor(dpi_);
        const int left = GetSystemMetrics(SM_XVIRTUALSCREEN) +
                         std::max<int>(0, (GetSystemMetrics(SM_CXVIRTUALSCREEN) - size.cx) / 2);
        const int top = GetSystemMetrics(SM_YVIRTUALSCREEN) +
                        std::max<int>(0, (GetSystemMetrics(SM_CYVIRTUALSCREEN) - size.cy) / 2);
        SetWindowPos(window_, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        shownOnce_ = true;
    }
    // The application window carries the taskbar entry.
    ShowWindow(application_, SW_SHOWNA);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
}

void MainWindow::applyStartShowState(int showState)
{
    if (!window_)
        return;
    if (showState == SW_SHOWMAXIMIZED)
        ShowWindow(window_, SW_SHOWMAXIMIZED);
    else if (showState == SW_SHOWMINNOACTIVE)
        minimizeApplicationWith(SW_SHOWMINNOACTIVE);
}

void MainWindow::watchApplicationCommand(WPARAM command)
{
    if (command == SC_MINIMIZE)
        trapped([this] { handlers_->Minimize(); });
    else if (command == SC_RESTORE)
        trapped([this] { handlers_->Restore(); });
}

void MainWindow::open()
{
    trapped([this] { handlers_->Esci1Click(); });
}

void MainWindow::applicationCommand(WPARAM command)
{
    switch (command & 0xFFF0) {
    case SC_MINIMIZE:
        if (!IsIconic(application_))
            minimizeApplication();
        break;
    case SC_RESTORE:
        if (IsIconic(application_)) {
            unminimizeApplication();
            showForm();
        }
        break;
    default:
        break;
    }
}

// --- Messages ---------------------------------------------------------------

LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam)
{
    auto* form = windowObject<MainWindow>(window, message, lParam);
    if (!form || form->window_ != window)
        return DefWindowProcW(window, message, wParam, lParam);
    try {
        return form->handleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        // Nothing may unwind through the system's frames; the handlers trap their own
        // errors, so only the unforeseen (out of memory) gets here.
        form->showError(errorDisplayText(error.what()));
        return 0;
    }
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        onTimer(wParam);
        return 0;
    case WM_ACTIVATE:
        onActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_SYSCOMMAND:
        // The form's minimise goes to the application window, where the tray watches.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            SendMessageW(application_, WM_SYSCOMMAND, wParam, lParam);
            return 0;
        }
        break;
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window_, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, formBrush_);
        return 1;
    }
    case WM_PAINT:
        paintShape();
        return 0;
    case WM_DRAWITEM:
        drawGlyphButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return controlColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        applyDpi(HIWORD(wParam));
        const SIZE size = windowSizeFor(dpi_);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(window_, nullptr, TRUE);
        return 0;
    }
    case WM_POWERBROADCAST:
        onPowerBroadcast(wParam);
        return TRUE;
    case kAddTooltipsMessage:
        if (!tooltip_)
            addTooltips();
        return 0;
    case WM_DESTROY:
        for (UINT_PTR id = 1; id <= timerEnabled_.size(); ++id)
            KillTimer(window_, id);
        timerEnabled_ = {};
        // Closing the form ends the program.
        if (built_)
            PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        window_ = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// The system announces a sleep, and the wake: automatic first, then once the user is
// back (the second is a wake of its own only when the first did not come).
void MainWindow::onPowerBroadcast(WPARAM event)
{
    if (!built_)
        return;
    if (event == PBT_APMSUSPEND)
        trapped([this] { handlers_->SleepAnnounced(); });
    else if (event == PBT_APMRESUMEAUTOMATIC || event == PBT_APMRESUMESUSPEND)
        trapped([this] { handlers_->WakeAnnounced(); });
}

void MainWindow::onCommand(int id, int code)
{
    if (!built_)
        return;
    switch (id) {
    case kBitBtn1:
        if (code == BN_CLICKED)
            trapped([this] { handlers_->BitBtn1Click(); });
        break;
    case kSpeedButton1:
        if (code == BN_CLICKED)
            trapped([this] { handlers_->SpeedButton1Click(); });
        break;
    case kCheckBox1:
        if (code == BN_CLICKED)
            trapped([this] { handlers_->CheckBox1Click(); });
        break;
    case kEdit1:
        if (code == EN_CHANGE)
            trapped([this] { handlers_->Edit1Change(); });
        break;
    case kEdit2:
        if (code == EN_CHANGE)
            trapped([this] { handlers_->Edit2Change(); });
        break;
    case kEdit3:
        if (code == EN_CHANGE)
            trapped([this] { handlers_->Edit3Change(); });
        break;
    default:
        break;
    }
}

void MainWindow::onTimer(UINT_PTR id)
{
    // A tick already queued when its timer was disabled does not count.
    if (id < 1 || id > timerEnabled_.size() || !timerEnabled_[id - 1])
        return;
    switch (static_cast<FormTimer>(id - 1)) {
    case FormTimer::Timer1:
        trapped([this] { handlers_->Timer1Timer(); });
        break;
    case FormTimer::Timer2:
        trapped([this] { handlers_->Timer2Timer(); });
        break;
    case FormTimer::Timer3:
        trapped([this] { handlers_->Timer3Timer(); });
        break;
    }
}

// The focus comes back where it was; the first time it goes to Start, the first tab stop.
void MainWindow::onActivate(bool active)
{
    if (!active) {
        HWND focus = GetFocus();
        focusBeforeDeactivation_ = focus && IsChild(window_, focus) ? focus : nullptr;
        return;
    }
    wasActive_ = true;
    HWND focus = focusBeforeDeactivation_;
    if (!focus || !IsWindowEnabled(focus) || !IsWindowVisible(focus))
        focus = GetNextDlgTabItem(window_, nullptr, FALSE);
    if (focus)
        SetFocus(focus);
}

void MainWindow::paintShape()
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    HPEN pen = CreatePen(PS_SOLID, std::max(1, scaled(1)), kBlack);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, shapeBrush_);
    RoundRect(dc, scaled(kShape.left), scaled(kShape.top), scaled(kShape.right),
              scaled(kShape.bottom), scaled(kShapeCorner), scaled(kShapeCorner));
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    EndPaint(window_, &paint);
}

// Start: a push button with its glyph centred. Save: flat, a frame only while the
// mouse is over it or it is pressed. The second image shows while disabled.
void MainWindow::drawGlyphButton(const DRAWITEMSTRUCT& item)
{
    const bool flat = item.CtlID == kSpeedButton1;
    const Glyph& glyph = flat ? saveGlyph_ : startGlyph_;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    RECT frame = item.rcItem;
    HDC dc = item.hDC;
    if (flat) {
        FillRect(dc, &frame, formBrush_);
        if (pressed)
            DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
        else if (item.itemState & ODS_HOTLIGHT)
            DrawEdge(dc, &frame, BDR_RAISEDINNER, BF_RECT);
    } else {
        DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }

    const int width = scaled(glyph.image.cx);
    const int height = scaled(glyph.image.cy);
    const int shift = pressed ? 1 : 0;
    const int left = frame.left + (frame.right - frame.left - width) / 2 + shift;
    const int top = frame.top + (frame.bottom - frame.top - height) / 2 + shift;
    HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, glyph.bitmap);
    const int imageLeft = (item.itemState & ODS_DISABLED) ? glyph.image.cx : 0;
    // gdi32's own, so that msimg32.dll is not loaded for its TransparentBlt.
    GdiTransparentBlt(dc, left, top, width, height, source, imageLeft, 0, glyph.image.cx,
                      glyph.image.cy, glyph.transparent);
    SelectObject(source, old);
    DeleteDC(source);

    if (!flat && (item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        InflateRect(&frame, -scaled(4), -scaled(4));
        DrawFocusRect(dc, &frame);
    }
}

LRESULT MainWindow::controlColours(HDC dc, HWND which)
{
    const int id = GetDlgCtrlID(which);
    if (id >= kLabel2 && id <= kLabel4) {
        SetTextColor(dc, kNavy);
        SetBkColor(dc, kShapeColour);
        return reinterpret_cast<LRESULT>(shapeBrush_);
    }
    if (id >= kEdit1 && id <= kEdit3) {
        SetTextColor(dc, kBlack);
        SetBkColor(dc, kEditColour);
        return reinterpret_cast<LRESULT>(editBrush_);
    }
    if (id == kRadioButton1 || id == kRadioButton2 || id == kCheckBox1) {
        SetTextColor(dc, kNavy);
        SetBkColor(dc, kFormColour);
        return reinterpret_cast<LRESULT>(formBrush_);
    }
    // The list: its field and its drop-down.
    SetTextColor(dc, kNavy);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

// --- FormView ---------------------------------------------------------------

HWND MainWindow::control(FormControl which) const
{
    switch (which) {
    case FormControl::BitBtn1:
        return control(kBitBtn1);
    case FormControl::RadioButton1:
        return control(kRadioButton1);
    case FormControl::RadioButton2:
        return control(kRadioButton2);
    case FormControl::CheckBox1:
        return control(kCheckBox1);
    case FormControl::UpDown1:
        return control(kUpDown1);
    case FormControl::UpDown2:
        return control(kUpDown2);
    case FormControl::UpDown3:
        return control(kUpDown3);
    }
    return nullptr;
}

HWND MainWindow::upDown(TimeField field) const
{
    return control(kUpDown1 + static_cast<int>(field));
}

std::string MainWindow::fieldText(TimeField field) const
{
    HWND edit = control(kEdit1 + static_cast<int>(field));
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

int MainWindow::spinPosition(TimeField field) const
{
    return static_cast<int>(SendMessageW(upDown(field), UDM_GETPOS32, 0, 0));
}

void MainWindow::setSpinPosition(TimeField field, int value)
{
    // The up-down writes its buddy's text, whose EN_CHANGE runs the wrap rule nested.
    const std::int16_t position = spinPositionFor(value, spinRange(field));
    if (position == spinPosition(field))
        return;
    SendMessageW(upDown(field), UDM_SETPOS32, 0, position);
}

bool MainWindow::isChecked(FormControl which) const
{
    return SendMessageW(control(which), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::setChecked(FormControl which, bool checked)
{
    if (isChecked(which) == checked)
        return;
    SendMessageW(control(which), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (which == FormControl::RadioButton1 || which == FormControl::RadioButton2) {
        if (checked) {
            const FormControl other = which == FormControl::RadioButton1
                                          ? FormControl::RadioButton2
                                          : FormControl::RadioButton1;
            SendMessageW(control(other), BM_SETCHECK, BST_UNCHECKED, 0);
        }
    } else if (which == FormControl::CheckBox1) {
        // A change made by code runs the click handler as the user's click does.
        handlers_->CheckBox1Click();
    }
}

int MainWindow::comboIndex() const
{
    return static_cast<int>(SendMessageW(control(kComboBox1), CB_GETCURSEL, 0, 0));
}

void MainWindow::setComboIndex(int index)
{
    SendMessageW(control(kComboBox1), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MainWindow::enableControl(FormControl which, bool enabled)
{
    EnableWindow(control(which), enabled ? TRUE : FALSE);
}

void MainWindow::enableTimer(FormTimer timer, bool enabled)
{
    const auto index = static_cast<std::size_t>(timer);
    if (timerEnabled_[index] == enabled || !window_)
        return;
    // Enabling an enabled timer would restart its interval: only a change counts.
    timerEnabled_[index] = enabled;
    if (enabled)
        SetTimer(window_, index + 1, kTimerIntervals[index], nullptr);
    else
        KillTimer(window_, index + 1);
}

void MainWindow::setCaption(const std::string& caption)
{
    SetWindowTextW(window_, widen(caption).c_str());
}

std::string MainWindow::timeText(const TimeOfDay& time) const
{
    SYSTEMTIME at{};
    at.wHour = static_cast<WORD>(time.hour);
    at.wMinute = static_cast<WORD>(time.minute);
    at.wSecond = static_cast<WORD>(time.second);
    // The user's long time format as the settings give it now; no milliseconds.
    wchar_t text[80] = {};
    if (GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &at, nullptr, text, 80) == 0)
        return {};
    return narrow(text);
}

void MainWindow::hideForm()
{
    ShowWindow(window_, SW_HIDE);
}

void MainWindow::showForm()
{
    if (!window_)
        return;
    ShowWindow(window_, SW_SHOW);
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window_);
}

// Minimised with its taskbar entry: the application window carries that entry, and the
// form comes back with it.
void MainWindow::showFormMinimized()
{
    minimizeApplicationWith(SW_SHOWMINNOACTIVE);
}

void MainWindow::closeForm()
{
    if (window_)
        SendMessageW(window_, WM_CLOSE, 0, 0);
}

bool MainWindow::isApplicationMinimized() const
{
    return IsIconic(application_) != FALSE;
}

void MainWindow::unminimizeApplication()
{
    ShowWindow(application_, SW_RESTORE);
}

void MainWindow::showApplication()
{
    ShowWindow(application_, SW_RESTORE);
    SetForegroundWindow(application_);
}

void MainWindow::minimizeApplication()
{
    minimizeApplicationWith(SW_MINIMIZE);
}

// The owned form leaves the screen with its owner; hidden here too, since not every
// window manager hides the windows of a minimised owner.
void MainWindow::minimizeApplicationWith(int showCommand)
{
    ShowWindow(application_, showCommand);
    if (window_ && IsWindowVisible(window_))
        ShowWindow(window_, SW_HIDE);
}

void MainWindow::hideApplication()
{
    ShowWindow(application_, SW_HIDE);
}

// Modal for the whole program, as the toolkit's error box is: the form takes no
// input while it is open; the timers go on ticking.
void MainWindow::showError(const std::string& text)
{
    showBox(text, MB_ICONSTOP);
}

void MainWindow::showWarning(const std::string& text)
{
    showBox(text, MB_ICONWARNING);
}

void MainWindow::showBox(const std::string& text, UINT icon)
{
    const bool disable = window_ && IsWindowEnabled(window_);
    if (disable)
        EnableWindow(window_, FALSE);
    errorBox_(application_, widen(text), icon);
    if (disable && window_)
        EnableWindow(window_, TRUE);
}

void MainWindow::showShutdownWarning(const std::string& title, const std::string& text)
{
    if (trayIcon_)
        trayIcon_->showBalloon(widen(title), widen(text));
}

void MainWindow::withdrawShutdownWarning()
{
    if (trayIcon_)
        trayIcon_->hideBalloon();
}

} // namespace nocturo::win32
