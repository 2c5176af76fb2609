#pragma once
// TForm1, the main window, from real Win32 controls: it composes them, implements
// the core's FormView over them and turns their messages into the core's handlers,
// each inside the error trap.

#include "form_handlers.h"
#include "form_view.h"
#include "tray_icon.h"

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nocturo::win32 {

// The error box, or a test's stand-in: text already carries its closing "."; icon is
// MB_ICONSTOP for an error, MB_ICONWARNING for a warning.
using ErrorBox = std::function<void(HWND owner, const std::wstring& text, UINT icon)>;

// MessageBoxW captioned "Nocturo" with that icon and one OK button.
void showMessageBox(HWND owner, const std::wstring& text, UINT icon);

// What the Win32 front end takes from the system, so that tests can replace it.
struct Win32Services {
    FormServices form;
    ShellNotifyIcon shellNotifyIcon = &Shell_NotifyIconA;
    ShellNotifyIconWide shellNotifyIconWide = &Shell_NotifyIconW;
    ErrorBox errorBox = &showMessageBox;
};

// Child control ids, also read by the tests from outside.
enum ControlId : int {
    kBitBtn1 = 101,
    kEdit1 = 102,
    kEdit2 = 103,
    kEdit3 = 104,
    kUpDown1 = 105,
    kUpDown2 = 106,
    kUpDown3 = 107,
    kRadioButton1 = 108,
    kRadioButton2 = 109,
    kCheckBox1 = 110,
    kSpeedButton1 = 111,
    kComboBox1 = 112,
    kLabel2 = 113,
    kLabel3 = 114,
    kLabel4 = 115,
};

class MainWindow final : public FormView {
public:
    // Builds the window and its components, the tray icon among them, hidden. Throws
    // the read error of a component that could not be set up; nothing is left behind.
    MainWindow(HINSTANCE instance, HWND application, const Win32Services& services);
    ~MainWindow() override;

    [[nodiscard]] HWND handle() const { return window_; }
    [[nodiscard]] const TrayIcon& trayIcon() const { return *trayIcon_; }

    // Start-up: FormCreate inside the error trap, then the first show, centred on the
    // whole desktop.
    void create();
    void showCentred();
    // The show state the program was started with: maximised or minimised.
    void applyStartShowState(int showState);
    // The tray icon's watch on the application window's commands (whole value).
    void watchApplicationCommand(WPARAM command);
    // What the application window does with a minimise or restore command itself.
    void applicationCommand(WPARAM command);
    // "&Apri", asked by a later start of the program with the same settings file.
    void open();

    // FormView
    [[nodiscard]] std::string fieldText(TimeField field) const override;
    [[nodiscard]] int spinPosition(TimeField field) const override;
    void setSpinPosition(TimeField field, int value) override;
    [[nodiscard]] bool isChecked(FormControl control) const override;
    void setChecked(FormControl control, bool checked) override;
    [[nodiscard]] int comboIndex() const override;
    void setComboIndex(int index) override;
    void enableControl(FormControl control, bool enabled) override;
    void enableTimer(FormTimer timer, bool enabled) override;
    void setCaption(const std::string& caption) override;
    [[nodiscard]] std::string timeText(const TimeOfDay& time) const override;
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

private:
    struct Glyph {
        HBITMAP bitmap = nullptr;
        SIZE image{};           // one of the two images, at 96 DPI
        COLORREF transparent{}; // the bottom-left pixel's colour
    };
    enum FontRole { kLabelFont, kEditFont, kRadioFont, kCheckFont, kComboFont, kFontCount };

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    template <class Handler> void trapped(Handler&& handler)
    {
        runTrapped(*this, std::forward<Handler>(handler));
    }

    void release();
    void createControls();
    HWND addControl(int id, const wchar_t* className, const wchar_t* text, DWORD style);
    void addTooltips();
    void applyDpi(UINT dpi);
    void applyFonts(bool redraw);
    [[nodiscard]] RECT placeOf(int id) const;
    void placeControl(HWND which) const;
    [[nodiscard]] int scaled(int pixels) const;
    [[nodiscard]] SIZE windowSizeFor(UINT dpi) const;

    void onPowerBroadcast(WPARAM event);
    void onCommand(int id, int code);
    void onTimer(UINT_PTR id);
    void onActivate(bool active);
    void paintShape();
    // The error box and the warning box: modal for the whole program.
    void showBox(const std::string& text, UINT icon);
    void drawGlyphButton(const DRAWITEMSTRUCT& item);
    LRESULT controlColours(HDC dc, HWND control);

    [[nodiscard]] HWND control(int id) const { return GetDlgItem(window_, id); }
    [[nodiscard]] HWND control(FormControl which) const;
    [[nodiscard]] HWND upDown(TimeField field) const;
    void minimizeApplicationWith(int showCommand);

    HINSTANCE instance_;
    HWND application_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    ErrorBox errorBox_;
    std::unique_ptr<FormHandlers> handlers_;
    std::unique_ptr<TrayIcon> trayIcon_;
    HICON clockIcon_ = nullptr;
    Glyph startGlyph_;
    Glyph saveGlyph_;
    std::array<HFONT, kFontCount> fonts_{};
    HBRUSH formBrush_ = nullptr;
    HBRUSH shapeBrush_ = nullptr;
    HBRUSH editBrush_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    std::array<bool, 3> timerEnabled_{};
    // Controls send notifications while they are being built: ignored until then.
    bool built_ = false;
    bool shownOnce_ = false;
    // The form has had the keyboard focus: the tray menu brings it forward first.
    bool wasActive_ = false;
    HWND focusBeforeDeactivation_ = nullptr;
};

} // namespace nocturo::win32
