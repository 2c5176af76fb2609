// The Win32 window where wine cannot show it: the shell call replaced by a recorder,
// the error box by a list of its texts, the windows driven through their procedures.

#include "application.h"
#include "platform.h"
#include "window_class.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using nocturo::win32::Application;

struct ShellCall {
    DWORD message;
    NOTIFYICONDATAA record;
};
std::vector<ShellCall> shellCalls;
bool shellRefusesAdd = false;

BOOL WINAPI recordingShell(DWORD message, PNOTIFYICONDATAA record)
{
    shellCalls.push_back({message, *record});
    return shellRefusesAdd && message == NIM_ADD ? FALSE : TRUE;
}

struct WideShellCall {
    DWORD message;
    NOTIFYICONDATAW record;
};
std::vector<WideShellCall> wideShellCalls;

BOOL WINAPI recordingWideShell(DWORD message, PNOTIFYICONDATAW record)
{
    wideShellCalls.push_back({message, *record});
    return TRUE;
}

// The time a test sets; the window's own timers never run in these tests.
class SetClock : public nocturo::Clock {
public:
    nocturo::ClockReading reading{{12, 0, 0}, 1'000'000};
    [[nodiscard]] nocturo::ClockReading now() const override { return reading; }
    void advanceSeconds(int seconds)
    {
        reading.elapsedMs += seconds * 1000;
        const int total = (reading.local.hour * 3600 + reading.local.minute * 60 +
                           reading.local.second + seconds) %
                          86400;
        reading.local = {total / 3600, total / 60 % 60, total % 60};
    }
};

struct ErrorBox {
    HWND owner;
    std::wstring text;
    UINT icon;
};
std::vector<ErrorBox> errorBoxes;

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

bool threadHasWindowOfClass(const wchar_t* name)
{
    struct Search {
        const wchar_t* name;
        bool found;
    } search{name, false};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM parameter) {
            auto* s = reinterpret_cast<Search*>(parameter);
            s->found = s->found || className(window) == s->name;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring windowText(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// The width and height of an icon's colour image.
SIZE iconSize(HICON icon)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
}

// What DRAW paints into a WIDTH x HEIGHT 32-bit bitmap, pixel by pixel from the top.
template <typename Draw> std::vector<DWORD> drawnPixels(int width, int height, Draw draw)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    draw(dc);
    GdiFlush();
    const auto* first = static_cast<const DWORD*>(bits);
    std::vector<DWORD> pixels(first, first + static_cast<std::size_t>(width) * height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// The icon drawn at EDGE x EDGE on white, pixel by pixel.
std::vector<DWORD> iconPixels(HICON icon, int edge)
{
    return drawnPixels(edge, edge, [&](HDC dc) {
        const RECT all{0, 0, edge, edge};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawIconEx(dc, 0, 0, icon, edge, edge, 0, nullptr, DI_NORMAL);
    });
}

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInResource;
    WORD iconId;
};
#pragma pack(pop)

// The image that the icon group NAME holds for EDGE x EDGE, made into an icon as it is
// stored; null when the group has no image of that size.
HICON storedIcon(const wchar_t* name, int edge)
{
    const HRSRC group = FindResourceW(nullptr, name, RT_GROUP_ICON);
    const auto* header =
        group ? static_cast<const WORD*>(LockResource(LoadResource(nullptr, group))) : nullptr;
    if (!header)
        return nullptr;
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 3);
    for (WORD i = 0; i < header[2]; ++i) {
        if (entries[i].width != edge)
            continue;
        const HRSRC image = FindResourceW(nullptr, MAKEINTRESOURCEW(entries[i].iconId), RT_ICON);
        auto* bits = static_cast<BYTE*>(LockResource(LoadResource(nullptr, image)));
        return CreateIconFromResourceEx(bits, SizeofResource(nullptr, image), TRUE, 0x00030000,
                                        edge, edge, LR_DEFAULTCOLOR);
    }
    return nullptr;
}

class Win32Window : public testing::Test {
protected:
    void SetUp() override
    {
        shellCalls.clear();
        wideShellCalls.clear();
        shellRefusesAdd = false;
        errorBoxes.clear();
        folder_ = std::filesystem::temp_directory_path() /
                  (L"nocturo-window-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(++serial_));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        application_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void writeSettings(const std::string& content)
    {
        std::ofstream(folder_ / L"nocturo.INI", std::ios::binary) << content;
    }

    bool start(int showState = SW_SHOWNORMAL)
    {
        nocturo::win32::Win32Services services;
        services.form.clock = setClock_ ? setClock_ : clock_.get();
        services.form.requestShutdown = [this](int action, const nocturo::PowerAnswered&) {
            if (onRequest)
                onRequest(action);
            else
                ADD_FAILURE() << "power request";
        };
        services.form.holdSleepLocks = [this](const nocturo::SleepLocks& locks) {
            sleepLocks.push_back(locks);
        };
        services.form.settingsPath = folder_ / L"nocturo.INI";
        services.form.files = &nocturo::platform::fileSystem();
        services.shellNotifyIcon = &recordingShell;
        services.shellNotifyIconWide = &recordingWideShell;
        services.errorBox = [](HWND owner, const std::wstring& text, UINT icon) {
            errorBoxes.push_back({owner, text, icon});
        };
        application_ = std::make_unique<Application>(GetModuleHandleW(nullptr), services);
        return application_->createMainWindow(showState);
    }

    [[nodiscard]] HWND form() const { return application_->mainWindow()->handle(); }
    [[nodiscard]] HWND trayWindow() const
    {
        return application_->mainWindow()->trayIcon().window();
    }
    [[nodiscard]] HWND app() const { return application_->handle(); }

    std::unique_ptr<Application> application_;
    // When set, the window reads this clock instead of the system's.
    SetClock* setClock_ = nullptr;
    // When set, a power request is expected and goes here.
    std::function<void(int)> onRequest;
    // The locks against sleep handed to the system, in order.
    std::vector<nocturo::SleepLocks> sleepLocks;

private:
    std::unique_ptr<nocturo::Clock> clock_ = nocturo::platform::systemClock();
    std::filesystem::path folder_;
    static inline int serial_ = 0;
};

TEST_F(Win32Window, RefusedIconShowsTheReadErrorAndNoWindow)
{
    shellRefusesAdd = true;
    EXPECT_FALSE(start());
    ASSERT_EQ(errorBoxes.size(), 1u);
    EXPECT_EQ(errorBoxes[0].text,
              L"Error reading TrayIcon1.Visible: Cannot Create System Shell Notification Icon.");
    EXPECT_EQ(errorBoxes[0].owner, app());
    EXPECT_EQ(application_->mainWindow(), nullptr);
    EXPECT_FALSE(threadHasWindowOfClass(L"TForm1"));
    EXPECT_FALSE(threadHasWindowOfClass(L"TTrayIcon"));
}

TEST_F(Win32Window, IconIsAddedWithTheProgramsPictureThenShowsTheClock)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(shellCalls.size(), 2u);
    EXPECT_EQ(shellCalls[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(shellCalls[1].message, static_cast<DWORD>(NIM_MODIFY));
    for (const ShellCall& call : shellCalls) {
        const NOTIFYICONDATAA& record = call.record;
        EXPECT_EQ(record.cbSize, sizeof(void*) == 4 ? 488u : 504u);
        EXPECT_EQ(record.uFlags, 3u);
        EXPECT_EQ(record.uCallbackMessage, 1025u);
        EXPECT_EQ(record.hWnd, trayWindow());
        EXPECT_EQ(record.uID, shellCalls[0].record.uID);
        EXPECT_NE(record.hIcon, nullptr);
        EXPECT_TRUE(std::all_of(std::begin(record.szTip), std::end(record.szTip), [](char c) {
            return c == 0;
        })) << "no tip";
    }
    EXPECT_NE(shellCalls[1].record.hIcon, shellCalls[0].record.hIcon);
    // The clock at the size the shell shows it, as drawn for that size.
    const int small = GetSystemMetrics(SM_CXSMICON);
    const SIZE clock = iconSize(shellCalls[1].record.hIcon);
    EXPECT_EQ(clock.cx, small);
    EXPECT_EQ(clock.cy, small);
    HICON drawn = storedIcon(L"CLOCKICON", small);
    ASSERT_NE(drawn, nullptr) << "no clock drawn for " << small << " pixels";
    EXPECT_EQ(iconPixels(shellCalls[1].record.hIcon, small), iconPixels(drawn, small));
    DestroyIcon(drawn);
    EXPECT_EQ(className(trayWindow()), L"TTrayIcon");
    EXPECT_TRUE(errorBoxes.empty());
}

// On a high-DPI screen the shell asks for a larger icon (24 pixels at 144 DPI), and
// LoadIconMetric loads the small icon at that size as LoadIconWithScaleDown does: the
// clock drawn for it, not the 16-pixel one blown up.
class ClockIconSize : public testing::TestWithParam<int> {};

TEST_P(ClockIconSize, IsTheClockDrawnForIt)
{
    using LoadWithScaleDown = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    const auto loadWithScaleDown = reinterpret_cast<LoadWithScaleDown>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "LoadIconWithScaleDown")));
    ASSERT_NE(loadWithScaleDown, nullptr);
    const int edge = GetParam();
    HICON loaded = nullptr;
    ASSERT_EQ(loadWithScaleDown(GetModuleHandleW(nullptr), L"CLOCKICON", edge, edge, &loaded),
              S_OK);
    const SIZE size = iconSize(loaded);
    EXPECT_EQ(size.cx, edge);
    EXPECT_EQ(size.cy, edge);
    HICON drawn = storedIcon(L"CLOCKICON", edge);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(iconPixels(loaded, edge), iconPixels(drawn, edge));
    DestroyIcon(drawn);
    DestroyIcon(loaded);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClockIconSize, testing::Values(16, 22, 24, 32, 48));

// The name a screen reader says for a control, as the system's own accessibility proxy
// gives it (asked in this process: under wine a query across processes finds no proxy).
std::wstring accessibleName(HWND control)
{
    IAccessible* proxy = nullptr;
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&proxy))))
        return L"(no proxy)";
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring result;
    if (proxy->get_accName(self, &name) == S_OK && name != nullptr)
        result = name;
    SysFreeString(name);
    proxy->Release();
    return result;
}

// The control as it paints itself, pixel by pixel.
std::vector<DWORD> paintedPixels(HWND control)
{
    RECT client{};
    GetClientRect(control, &client);
    return drawnPixels(client.right, client.bottom, [&](HDC dc) {
        SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                     PRF_CLIENT | PRF_ERASEBKGND);
    });
}

// Every control a screen reader can say: the glyph buttons by their hints (their window
// text, which they never draw), the time fields by their labels (each label made just
// before its field, which is where the system's proxy looks for it).
TEST_F(Win32Window, ControlsAreNamedForScreenReaders)
{
    ASSERT_TRUE(start());
    const struct {
        int id;
        const wchar_t* name;
    } controls[] = {{101, L"Start!"},  {111, L"Salva le impostazioni"},
                    {102, L"Ore"},     {103, L"Minuti"},
                    {104, L"Secondi"}, {108, L"alle:"},
                    {109, L"tra:"},    {110, L"Avvia il COUNTDOWN all'apertura del programma"}};
    for (const auto& control : controls)
        EXPECT_EQ(accessibleName(GetDlgItem(form(), control.id)), control.name)
            << "control " << control.id;
}

TEST_F(Win32Window, GlyphButtonsLookTheSameWithTheirNames)
{
    ASSERT_TRUE(start());
    for (int id : {101, 111}) {
        HWND button = GetDlgItem(form(), id);
        const std::vector<DWORD> named = paintedPixels(button);
        ASSERT_FALSE(named.empty());
        ASSERT_NE(std::count(named.begin(), named.end(), named.front()), std::ssize(named))
            << "button " << id << " painted nothing";
        SetWindowTextW(button, L"");
        EXPECT_EQ(paintedPixels(button), named) << "button " << id << " draws its name";
    }
}

TEST_F(Win32Window, IconIsAddedAgainWhenTheTaskbarIsCreatedAgain)
{
    ASSERT_TRUE(start());
    SendMessageW(trayWindow(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    ASSERT_EQ(shellCalls.size(), 3u);
    EXPECT_EQ(shellCalls[2].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(shellCalls[2].record.hIcon, shellCalls[1].record.hIcon) << "the clock";
    EXPECT_EQ(shellCalls[2].record.cbSize, sizeof(void*) == 4 ? 488u : 504u);
}

TEST_F(Win32Window, SessionEndAndProgramEndRemoveTheIcon)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(SendMessageW(trayWindow(), WM_QUERYENDSESSION, 0, 0), 1);
    // A cancelled end of session keeps the icon: it may be the only way back.
    SendMessageW(trayWindow(), WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(shellCalls.size(), 2u);
    SendMessageW(trayWindow(), WM_ENDSESSION, TRUE, 0);
    ASSERT_EQ(shellCalls.size(), 3u);
    EXPECT_EQ(shellCalls[2].message, static_cast<DWORD>(NIM_DELETE));

    application_.reset();
    ASSERT_EQ(shellCalls.size(), 4u);
    EXPECT_EQ(shellCalls[3].message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_FALSE(threadHasWindowOfClass(L"TTrayIcon"));
}

// The warning a minute before the firing: the balloon through the wide shell call,
// and the ways back from it.
struct BalloonCase {
    const char* name;
    int powerAction;
    const wchar_t* text;
    LPARAM wayBack; // the notification the icon's window gets next
    bool hiddenByTheProgram;
};

class Win32Balloon : public Win32Window, public testing::WithParamInterface<BalloonCase> {
protected:
    SetClock clock;
};

TEST_P(Win32Balloon, WarnsAMinuteBeforeAndItsClickShowsTheWindow)
{
    const BalloonCase& c = GetParam();
    setClock_ = &clock;
    ASSERT_TRUE(start());
    SendMessageW(GetDlgItem(form(), nocturo::win32::kComboBox1), CB_SETCURSEL,
                 static_cast<WPARAM>(c.powerAction), 0);
    SendMessageW(GetDlgItem(form(), nocturo::win32::kRadioButton1), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(GetDlgItem(form(), nocturo::win32::kRadioButton2), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(GetDlgItem(form(), nocturo::win32::kUpDown2), UDM_SETPOS32, 0, 1);
    SendMessageW(GetDlgItem(form(), nocturo::win32::kUpDown3), UDM_SETPOS32, 0, 1);
    SendMessageW(GetDlgItem(form(), nocturo::win32::kBitBtn1), BM_CLICK, 0, 0);
    ASSERT_FALSE(IsWindowVisible(form())) << "armed: a countdown of 61 s";

    clock.advanceSeconds(1);
    SendMessageW(form(), WM_TIMER, 2, 0); // the countdown's tick: 60 s left
    ASSERT_EQ(wideShellCalls.size(), 1u);
    const NOTIFYICONDATAW& balloon = wideShellCalls[0].record;
    EXPECT_EQ(wideShellCalls[0].message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(balloon.cbSize, static_cast<DWORD>(NOTIFYICONDATAW_V2_SIZE));
    EXPECT_EQ(balloon.hWnd, trayWindow());
    EXPECT_EQ(balloon.uID, shellCalls.at(0).record.uID);
    EXPECT_EQ(balloon.uFlags, static_cast<UINT>(NIF_INFO)) << "the picture and tip stay";
    EXPECT_EQ(balloon.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));
    EXPECT_EQ(std::wstring(balloon.szInfoTitle), L"Nocturo");
    EXPECT_EQ(std::wstring(balloon.szInfo), c.text);
    EXPECT_EQ(shellCalls.size(), 2u) << "the icon's own record is untouched";

    clock.advanceSeconds(1);
    SendMessageW(form(), WM_TIMER, 2, 0);
    EXPECT_EQ(wideShellCalls.size(), 1u) << "one warning";

    SendMessageW(trayWindow(), WM_USER + 1, balloon.uID, c.wayBack);
    EXPECT_TRUE(IsWindowVisible(form()));
    EXPECT_TRUE(IsWindowVisible(app()));
    if (c.hiddenByTheProgram) {
        ASSERT_EQ(wideShellCalls.size(), 2u) << "the window shown takes the balloon back";
        EXPECT_EQ(wideShellCalls[1].message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(wideShellCalls[1].record.uFlags, static_cast<UINT>(NIF_INFO));
        EXPECT_EQ(std::wstring(wideShellCalls[1].record.szInfo), L"");
    } else {
        EXPECT_EQ(wideShellCalls.size(), 1u) << "a clicked balloon is gone already";
    }
    EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32Balloon,
    testing::Values(BalloonCase{"SwitchOffBalloonClicked", 0, L"Il PC verrà spento tra un minuto.",
                                NIN_BALLOONUSERCLICK, false},
                    BalloonCase{"RestartIconDoubleClicked", 1,
                                L"Il PC verrà riavviato tra un minuto.", WM_LBUTTONDBLCLK, true}),
    [](const auto& test) { return std::string(test.param.name); });

struct ShowStateCase {
    const char* name;
    int showState;
    bool formVisible;
    bool formMaximised;
    bool applicationMinimised;
};

class Win32ShowState : public Win32Window, public testing::WithParamInterface<ShowStateCase> {};

TEST_P(Win32ShowState, StartHonoursTheShowState)
{
    const ShowStateCase& c = GetParam();
    ASSERT_TRUE(start(c.showState));
    EXPECT_EQ(IsWindowVisible(form()) != FALSE, c.formVisible);
    EXPECT_EQ(IsZoomed(form()) != FALSE, c.formMaximised);
    EXPECT_EQ(IsIconic(app()) != FALSE, c.applicationMinimised);
    EXPECT_TRUE(IsWindowVisible(app())) << "the taskbar entry stays";
    EXPECT_EQ(windowText(app()), L"Nocturo");
    EXPECT_EQ(windowText(form()), L"Nocturo rel. 1.3");
    EXPECT_EQ(GetWindow(form(), GW_OWNER), app());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32ShowState,
    testing::Values(ShowStateCase{"Normal", SW_SHOWNORMAL, true, false, false},
                    ShowStateCase{"Default", SW_SHOWDEFAULT, true, false, false},
                    ShowStateCase{"Maximised", SW_SHOWMAXIMIZED, true, true, false},
                    ShowStateCase{"MinimisedNotActive", SW_SHOWMINNOACTIVE, false, false, true}),
    [](const auto& test) { return std::string(test.param.name); });

// The form's minimise button hides the program in the notification area; each way
// back shows it with its taskbar entry again.
struct WayBack {
    const char* name;
    bool throughTheIcon;
    LPARAM mouseMessage;
};

class Win32WayBack : public Win32Window, public testing::WithParamInterface<WayBack> {};

TEST_P(Win32WayBack, MinimisedProgramComesBack)
{
    ASSERT_TRUE(start());
    SendMessageW(form(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsWindowVisible(form()));
    EXPECT_TRUE(IsIconic(app()));
    EXPECT_FALSE(IsWindowVisible(app())) << "no taskbar entry";

    if (GetParam().throughTheIcon)
        SendMessageW(trayWindow(), WM_USER + 1, 1, GetParam().mouseMessage);
    else
        SendMessageW(app(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsWindowVisible(form()));
    EXPECT_FALSE(IsIconic(app()));
    EXPECT_TRUE(IsWindowVisible(app()));
    EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32WayBack,
                         testing::Values(WayBack{"LeftDoubleClick", true, WM_LBUTTONDBLCLK},
                                         WayBack{"RightDoubleClick", true, WM_RBUTTONDBLCLK},
                                         WayBack{"MiddleDoubleClick", true, WM_MBUTTONDBLCLK},
                                         WayBack{"RestoreCommand", false, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Win32Window, SingleClickOnTheIconDoesNothing)
{
    ASSERT_TRUE(start());
    ShowWindow(form(), SW_HIDE);
    SendMessageW(trayWindow(), WM_USER + 1, 1, WM_LBUTTONUP);
    EXPECT_FALSE(IsWindowVisible(form()));
}

TEST_F(Win32Window, BadSettingsValueIsShownBeforeTheWindowWhichThenWorks)
{
    writeSettings("[Settings]\r\nHH=abc\r\nAutoCountdown=1\r\n");
    ASSERT_TRUE(start());
    ASSERT_EQ(errorBoxes.size(), 1u);
    EXPECT_EQ(errorBoxes[0].text, L"'abc' is not a valid integer value.");
    EXPECT_EQ(errorBoxes[0].owner, app());
    EXPECT_EQ(errorBoxes[0].icon, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_TRUE(IsWindowVisible(form()));
    EXPECT_TRUE(IsWindowEnabled(form())) << "enabled again after the box";
    EXPECT_EQ(SendMessageW(GetDlgItem(form(), 110), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// A step of the up-down (here its position message) rewrites the edit box, whose
// change runs the wrap rule at once.
struct WrapCase {
    int upDown;
    int edit;
    int position;
    const wchar_t* shown;
};

class Win32Wrap : public Win32Window, public testing::WithParamInterface<WrapCase> {};

TEST_P(Win32Wrap, SpinPastAnEndWraps)
{
    ASSERT_TRUE(start());
    const WrapCase& c = GetParam();
    SendMessageW(GetDlgItem(form(), c.upDown), UDM_SETPOS32, 0, c.position);
    EXPECT_EQ(windowText(GetDlgItem(form(), c.edit)), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32Wrap,
    testing::Values(WrapCase{105, 102, -1, L"23"}, WrapCase{105, 102, 24, L"0"},
                    WrapCase{106, 103, -1, L"59"}, WrapCase{106, 103, 60, L"0"},
                    WrapCase{107, 104, -1, L"59"}, WrapCase{107, 104, 7, L"7"}));

// The system's announcements of a sleep and of the wake reach the window as power
// broadcasts: a countdown whose deadline passed in the sleep is held from the thaw until
// the wake is announced, warns on that announcement and fires a minute after it, its
// locks let go before the request. The sleep is shorter than the minute after which an
// announced sleep whose wake never comes counts as over, so that the announcement decides.
TEST_F(Win32Window, PowerBroadcastsHoldAFiringUntilAMinuteAfterTheWake)
{
    SetClock clock;
    setClock_ = &clock;
    std::vector<std::string> requests;
    onRequest = [&](int action) {
        requests.push_back(std::to_string(action) +
                           (sleepLocks.back().idleSleep ? " while held" : " after the locks"));
    };
    ASSERT_TRUE(start());
    EXPECT_TRUE(sleepLocks.empty()) << "nothing held before Start";
    SendMessageW(GetDlgItem(form(), nocturo::win32::kComboBox1), CB_SETCURSEL, 0, 0);
    SendMessageW(GetDlgItem(form(), nocturo::win32::kRadioButton1), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(GetDlgItem(form(), nocturo::win32::kRadioButton2), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(GetDlgItem(form(), nocturo::win32::kUpDown3), UDM_SETPOS32, 0, 30);
    SendMessageW(GetDlgItem(form(), nocturo::win32::kBitBtn1), BM_CLICK, 0, 0);
    ASSERT_EQ(sleepLocks.size(), 1u);
    EXPECT_EQ(sleepLocks[0],
              (nocturo::SleepLocks{
                  .idleSleep = true, .delaySleep = true, .reason = "Spegnimento programmato"}));

    EXPECT_EQ(SendMessageW(form(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0), TRUE);
    EXPECT_FALSE(sleepLocks.back().delaySleep);
    clock.advanceSeconds(40); // asleep past the deadline, the clocks unaware of it
    for (int tick = 0; tick < 5; ++tick) {
        SendMessageW(form(), WM_TIMER, 2, 0);
        clock.advanceSeconds(1);
    }
    EXPECT_TRUE(requests.empty()) << "thawed, the wake not yet announced";
    EXPECT_TRUE(wideShellCalls.empty()) << "no warning before the wake's announcement";
    EXPECT_FALSE(sleepLocks.back().delaySleep);

    EXPECT_EQ(SendMessageW(form(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0), TRUE);
    EXPECT_TRUE(sleepLocks.back().delaySleep);
    SendMessageW(form(), WM_TIMER, 2, 0);
    ASSERT_EQ(wideShellCalls.size(), 1u) << "the warning at the first tick after the wake";
    EXPECT_EQ(std::wstring(wideShellCalls[0].record.szInfo), L"Il PC verrà spento tra un minuto.");
    SendMessageW(form(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0); // the user is back
    SendMessageW(form(), WM_TIMER, 2, 0);
    EXPECT_EQ(wideShellCalls.size(), 1u) << "the same wake warns once";
    EXPECT_TRUE(requests.empty());

    clock.advanceSeconds(59);
    SendMessageW(form(), WM_TIMER, 2, 0);
    EXPECT_TRUE(requests.empty());
    clock.advanceSeconds(1);
    SendMessageW(form(), WM_TIMER, 2, 0);
    EXPECT_EQ(requests, std::vector<std::string>{"0 after the locks"});
    EXPECT_TRUE(errorBoxes.empty());
}

} // namespace
