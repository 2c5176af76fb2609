// nocturo-probe: reads and drives Nocturo's windows from outside, for the end-to-end
// tests under wine. It runs in the same wine prefix as the program; child controls are
// no X windows, so only a Win32 process can see them.
//
//   nocturo-probe [--timeout MS] COMMAND [ARGS...]
//
// Every answer is one line per window, made of "key=value" fields separated by blanks;
// texts are quoted ("..." with \" \\ \n escapes), rectangles are X,Y,W,H. Screen
// coordinates are X root coordinates under wine. Exit status: 0 done, 1 not found or
// timed out, 2 usage.
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMainClass[] = L"TForm1";
constexpr wchar_t kApplicationClass[] = L"TApplication";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kMenuClass[] = L"#32768";
constexpr DWORD kPollMs = 30;
constexpr UINT kSendTimeoutMs = 3000;

DWORD timeoutMs = 10000;

// Output: UTF-8 bytes straight to the standard output, whatever the console's code page.
void write(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

int fail(const std::wstring& message)
{
    write(L"error " + message + L"\n");
    return 1;
}

std::wstring quoted(const std::wstring& text)
{
    std::wstring out = L"\"";
    for (const wchar_t c : text) {
        if (c == L'"' || c == L'\\')
            out += L'\\';
        if (c == L'\n')
            out += L"\\n";
        else if (c != L'\r')
            out += c;
    }
    return out + L"\"";
}

std::wstring number(long long value)
{
    return std::to_wstring(value);
}

std::wstring field(const wchar_t* key, const std::wstring& value)
{
    return std::wstring(L" ") + key + L"=" + value;
}

std::wstring flag(const wchar_t* key, bool value)
{
    return field(key, value ? L"1" : L"0");
}

std::wstring rectText(const RECT& r)
{
    return number(r.left) + L"," + number(r.top) + L"," + number(r.right - r.left) + L"," +
           number(r.bottom - r.top);
}

std::wstring className(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// WM_GETTEXT through SendMessageTimeout: a hung program must not hang the probe.
std::wstring windowText(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                             &length))
        return L"";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied);
    text.resize(copied);
    return text;
}

LRESULT sendTimed(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
    return static_cast<LRESULT>(result);
}

// --- finding windows -------------------------------------------------------------

struct Search {
    const wchar_t* windowClass;
    const wchar_t* title; // nullptr: any
    bool visibleOnly;
    HWND found;
};

BOOL CALLBACK matchTopLevel(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    if (className(window) != search->windowClass)
        return TRUE;
    if (search->title && windowText(window) != search->title)
        return TRUE;
    if (search->visibleOnly && !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND findTopLevel(const wchar_t* windowClass, const wchar_t* title = nullptr, bool visible = false)
{
    Search search{windowClass, title, visible, nullptr};
    EnumWindows(matchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every kPollMs until the window is there (wanted: returns it) or gone (not
// wanted: returns the desktop window). nullptr when the time is up.
HWND waitTopLevel(const wchar_t* windowClass, const wchar_t* title, bool visible, bool wanted)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        HWND window = findTopLevel(windowClass, title, visible);
        if ((window != nullptr) == wanted)
            return wanted ? window : GetDesktopWindow();
        if (GetTickCount64() >= deadline)
            return nullptr;
        Sleep(kPollMs);
    }
}

HWND mainWindow()
{
    return findTopLevel(kMainClass);
}

// --- describing windows ----------------------------------------------------------

std::wstring topLevelLine(HWND window)
{
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    HWND owner = GetWindow(window, GW_OWNER);
    std::wstring line =
        L"window" + field(L"class", className(window)) +
        field(L"text", quoted(windowText(window))) + field(L"rect", rectText(outer)) +
        field(L"client", rectText(client)) + flag(L"visible", IsWindowVisible(window)) +
        flag(L"iconic", IsIconic(window)) + flag(L"zoomed", IsZoomed(window)) +
        flag(L"enabled", IsWindowEnabled(window)) +
        flag(L"foreground", GetForegroundWindow() == window) +
        flag(L"minimizebox", style & WS_MINIMIZEBOX) +
        flag(L"maximizebox", style & WS_MAXIMIZEBOX) + flag(L"sizebox", style & WS_THICKFRAME) +
        field(L"owner", owner ? className(owner) : L"none");
    // The keyboard focus of the window's thread, as a control id (0: none of its own).
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) && thread.hwndFocus &&
        GetAncestor(thread.hwndFocus, GA_ROOT) == window)
        line += field(L"focus",
                      number(thread.hwndFocus == window ? 0 : GetDlgCtrlID(thread.hwndFocus)));
    else
        line += field(L"focus", L"none");
    return line + L"\n";
}

const wchar_t* buttonKind(LONG style)
{
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
        return L"push";
    case BS_DEFPUSHBUTTON:
        return L"defpush";
    case BS_CHECKBOX:
        return L"checkbox";
    case BS_AUTOCHECKBOX:
        return L"autocheckbox";
    case BS_RADIOBUTTON:
        return L"radio";
    case BS_AUTORADIOBUTTON:
        return L"autoradio";
    case BS_OWNERDRAW:
        return L"ownerdraw";
    default:
        return L"other";
    }
}

std::wstring comboFields(HWND combo, LONG style)
{
    std::wstring items;
    const LRESULT count = sendTimed(combo, CB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = sendTimed(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
        std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
        sendTimed(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                  reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(length));
        items += (i ? L"|" : L"") + item;
    }
    const bool dropDownList = (style & 3) == CBS_DROPDOWNLIST;
    return field(L"kind", dropDownList ? L"dropdownlist" : L"other") +
           field(L"items", quoted(items)) +
           field(L"sel", number(static_cast<int>(sendTimed(combo, CB_GETCURSEL))));
}

std::wstring upDownFields(HWND upDown)
{
    // UDM_GETRANGE, not UDM_GETRANGE32: its answer is the result itself, which crosses
    // processes, while UDM_GETRANGE32 writes through pointers into the caller's memory.
    const auto range = static_cast<DWORD>(sendTimed(upDown, UDM_GETRANGE));
    const auto low = static_cast<short>(HIWORD(range)), high = static_cast<short>(LOWORD(range));
    HWND buddy = reinterpret_cast<HWND>(sendTimed(upDown, UDM_GETBUDDY));
    return field(L"pos", number(static_cast<int>(sendTimed(upDown, UDM_GETPOS32)))) +
           field(L"range", number(low) + L".." + number(high)) +
           field(L"buddy", number(buddy ? GetDlgCtrlID(buddy) : 0));
}

// Where an edit box's text lies (client x, start..end) against the room its margins
// leave (left..right), and whether it fits there, unscrolled and uncut. The text's end
// is its last character's place plus one advance, taken as the step from the character
// before: the time fields hold digits, which share one advance in every face in
// question. Nothing for texts of fewer than two characters.
std::wstring textFitFields(HWND edit)
{
    const int length = static_cast<int>(windowText(edit).size());
    if (length < 2)
        return {};
    const auto place = [edit](int index) {
        return static_cast<short>(LOWORD(sendTimed(edit, EM_POSFROMCHAR, index)));
    };
    const int start = place(0), last = place(length - 1);
    const int end = last + (last - place(length - 2));
    RECT client{};
    GetClientRect(edit, &client);
    const auto margins = static_cast<DWORD>(sendTimed(edit, EM_GETMARGINS));
    const int roomLeft = LOWORD(margins), roomRight = client.right - HIWORD(margins);
    return field(L"textspan", number(start) + L".." + number(end)) +
           field(L"room", number(roomLeft) + L".." + number(roomRight)) +
           flag(L"textfit", start >= roomLeft && end <= roomRight);
}

// One line for a child control, its rectangle relative to the parent's client area.
std::wstring controlLine(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    const std::wstring windowClass = className(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    std::wstring line = L"control" + field(L"id", number(GetDlgCtrlID(control))) +
                        field(L"class", windowClass) + field(L"text", quoted(windowText(control))) +
                        field(L"rect", rectText(r)) + flag(L"enabled", IsWindowEnabled(control)) +
                        flag(L"visible", IsWindowVisible(control)) +
                        flag(L"tabstop", style & WS_TABSTOP);
    if (_wcsicmp(windowClass.c_str(), L"Button") == 0) {
        line += field(L"kind", buttonKind(style)) +
                field(L"check", number(static_cast<int>(sendTimed(control, BM_GETCHECK))));
    } else if (_wcsicmp(windowClass.c_str(), L"Edit") == 0) {
        line += flag(L"readonly", style & ES_READONLY) + textFitFields(control);
    } else if (_wcsicmp(windowClass.c_str(), L"ComboBox") == 0) {
        line += comboFields(control, style);
    } else if (_wcsicmp(windowClass.c_str(), UPDOWN_CLASSW) == 0) {
        line += upDownFields(control);
    } else if (_wcsicmp(windowClass.c_str(), L"Static") == 0) {
        line += flag(L"icon", (style & SS_TYPEMASK) == SS_ICON);
    }
    return line + L"\n";
}

struct Children {
    HWND parent;
    std::vector<HWND> list;
};

BOOL CALLBACK collectChild(HWND child, LPARAM data)
{
    // Direct children only: a combo box's own edit or list is not part of the form.
    auto* children = reinterpret_cast<Children*>(data);
    if (GetAncestor(child, GA_PARENT) == children->parent)
        children->list.push_back(child);
    return TRUE;
}

std::vector<HWND> children(HWND parent)
{
    Children found{parent, {}};
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&found));
    return found.list;
}

// --- the message box's icon, told from its pixels ---------------------------------
// Another process's icon handle cannot be examined, so the probe compares the pixels
// on the screen with each standard icon drawn on the same background.

std::vector<DWORD> pixels(HDC source, int x, int y, int width, int height, HICON icon)
{
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    if (icon) {
        // Fill with the captured corner (the box's background), then draw the icon.
        const COLORREF background = GetPixel(memory, 0, 0);
        HBRUSH brush = CreateSolidBrush(background);
        RECT all{0, 0, width, height};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    }
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> out(static_cast<std::size_t>(width * height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), out.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return out;
}

std::wstring iconName(HWND iconControl)
{
    if (!iconControl || !IsWindowVisible(iconControl))
        return L"none";
    RECT r{};
    GetWindowRect(iconControl, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    const std::vector<DWORD> shown = pixels(screen, r.left, r.top, width, height, nullptr);
    struct Candidate {
        const wchar_t* name;
        LPCWSTR id;
    };
    const Candidate candidates[] = {{L"stop", IDI_HAND},
                                    {L"warning", IDI_EXCLAMATION},
                                    {L"information", IDI_ASTERISK},
                                    {L"question", IDI_QUESTION}};
    std::wstring best = L"unknown";
    std::size_t bestSame = 0;
    for (const Candidate& candidate : candidates) {
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
        const std::vector<DWORD> drawn =
            pixels(memory, 0, 0, width, height, LoadIconW(nullptr, candidate.id));
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        std::size_t same = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            same += (shown[i] & 0xFFFFFF) == (drawn[i] & 0xFFFFFF);
        if (same > bestSame) {
            bestSame = same;
            best = candidate.name;
        }
    }
    ReleaseDC(nullptr, screen);
    // A near-perfect match only: anything else is not one of the standard icons.
    return bestSame * 100 >= shown.size() * 95 ? best : L"unknown";
}

// --- commands --------------------------------------------------------------------

using Arguments = std::vector<std::wstring>;

const wchar_t* optionalTitle(const Arguments& args, std::size_t index)
{
    return args.size() > index ? args[index].c_str() : nullptr;
}

int printTopLevel(HWND window)
{
    if (!window)
        return fail(L"no such window");
    write(topLevelLine(window));
    return 0;
}

int commandWait(const Arguments& args)
{
    return printTopLevel(waitTopLevel(args[0].c_str(), optionalTitle(args, 1), false, true));
}

int commandWaitVisible(const Arguments& args)
{
    return printTopLevel(waitTopLevel(args[0].c_str(), optionalTitle(args, 1), true, true));
}

int commandWaitHidden(const Arguments& args)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        HWND window = findTopLevel(args[0].c_str(), optionalTitle(args, 1));
        if (window && !IsWindowVisible(window))
            return printTopLevel(window);
        if (GetTickCount64() >= deadline)
            return fail(L"the window is still visible or absent");
        Sleep(kPollMs);
    }
}

int commandWaitGone(const Arguments& args)
{
    if (!waitTopLevel(args[0].c_str(), optionalTitle(args, 1), true, false))
        return fail(L"the window is still there");
    write(L"gone\n");
    return 0;
}

int commandWindow(const Arguments& args)
{
    return printTopLevel(findTopLevel(args[0].c_str(), optionalTitle(args, 1)));
}

// The application window, the main window, then every control of the main window.
int commandDump(const Arguments&)
{
    HWND main = mainWindow();
    if (!main)
        return fail(L"no main window");
    if (HWND application = findTopLevel(kApplicationClass))
        write(topLevelLine(application));
    write(topLevelLine(main));
    for (HWND control : children(main))
        write(controlLine(control));
    return 0;
}

HWND mainControl(const std::wstring& id)
{
    HWND main = mainWindow();
    return main ? GetDlgItem(main, std::stoi(id)) : nullptr;
}

// BM_CLICK, sent with a time-out: a click that opens a modal box returns "pending".
int commandClick(const Arguments& args)
{
    HWND button = mainControl(args[0]);
    if (!button)
        return fail(L"no control " + args[0]);
    DWORD_PTR result = 0;
    const bool done =
        SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &result) != 0;
    write(done ? L"clicked\n" : L"pending\n");
    return 0;
}

// Selects a list entry the way the user does: the selection, then CBN_SELCHANGE.
int commandSelect(const Arguments& args)
{
    HWND combo = mainControl(args[0]);
    if (!combo)
        return fail(L"no control " + args[0]);
    sendTimed(combo, CB_SETCURSEL, static_cast<WPARAM>(std::stoi(args[1])));
    sendTimed(GetParent(combo), WM_COMMAND,
              MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(combo)), CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(combo));
    write(L"selected\n");
    return 0;
}

// Posts a message to a window that was found, and answers ANSWER: the probe never
// waits for what the program does with it.
int postTo(HWND window, UINT message, WPARAM wParam, const wchar_t* answer)
{
    if (!window)
        return fail(L"no such window");
    PostMessageW(window, message, wParam, 0);
    write(std::wstring(answer) + L"\n");
    return 0;
}

// Posts WM_CLOSE to the main window (or the first top-level window of CLASS).
int commandClose(const Arguments& args)
{
    return postTo(findTopLevel(args.empty() ? kMainClass : args[0].c_str()), WM_CLOSE, 0,
                  L"closing");
}

// The main window's minimise command, as its title-bar button sends it.
int commandMinimize(const Arguments&)
{
    return postTo(mainWindow(), WM_SYSCOMMAND, SC_MINIMIZE, L"minimizing");
}

// Waits for a message box (a visible dialog with that caption, "Nocturo" unless given)
// and describes it: caption, owner, text, icon and buttons.
int commandMessageBox(const Arguments& args)
{
    const std::wstring caption = args.empty() ? L"Nocturo" : args[0];
    HWND box = waitTopLevel(kDialogClass, caption.c_str(), true, true);
    if (!box)
        return fail(L"no message box");
    std::wstring text, textId, buttons;
    HWND icon = nullptr;
    for (HWND control : children(box)) {
        const std::wstring windowClass = className(control);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        if (_wcsicmp(windowClass.c_str(), L"Static") == 0) {
            if ((style & SS_TYPEMASK) == SS_ICON)
                icon = control;
            else if (text.empty() && !windowText(control).empty()) {
                text = windowText(control);
                textId = number(GetDlgCtrlID(control));
            }
        } else if (_wcsicmp(windowClass.c_str(), L"Button") == 0 && IsWindowVisible(control)) {
            buttons += (buttons.empty() ? L"" : L",") + number(GetDlgCtrlID(control)) + L":" +
                       windowText(control);
        }
    }
    // The box is visible before it is painted (a window shown behind it at the same
    // moment delays the paint): its icon is read once the screen shows one.
    std::wstring shownIcon = iconName(icon);
    for (const ULONGLONG deadline = GetTickCount64() + timeoutMs;
         shownIcon == L"unknown" && GetTickCount64() < deadline; shownIcon = iconName(icon))
        Sleep(kPollMs);
    HWND owner = GetWindow(box, GW_OWNER);
    write(L"msgbox" + field(L"caption", quoted(caption)) +
          field(L"owner", owner ? className(owner) : L"none") + field(L"text", quoted(text)) +
          field(L"textid", textId) + field(L"icon", shownIcon) +
          field(L"buttons", quoted(buttons)) + L"\n");
    return 0;
}

// Presses a button of the message box (IDOK unless given), by BM_CLICK, posted.
int commandMessageBoxPress(const Arguments& args)
{
    HWND box = waitTopLevel(kDialogClass, L"Nocturo", true, true);
    return postTo(box ? GetDlgItem(box, args.empty() ? IDOK : std::stoi(args[0])) : nullptr,
                  BM_CLICK, 0, L"pressed");
}

// Starts a program with a show state in its start-up information, as a shell shortcut
// set to "maximised" or "minimised" does (wine's own "start" cannot pass every state).
int commandStart(const Arguments& args)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(std::stoi(args[0]));
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + args[1] + L"\"";
    if (!CreateProcessW(args[1].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return fail(L"cannot start " + args[1] + L": error " + number(GetLastError()));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    write(L"started" + field(L"pid", number(process.dwProcessId)) + L"\n");
    return 0;
}

int commandMenu(const Arguments&)
{
    return printTopLevel(waitTopLevel(kMenuClass, nullptr, true, true));
}

// Every top-level window, visible ones only unless "all" is given (for diagnosis).
BOOL CALLBACK printEach(HWND window, LPARAM all)
{
    if (all || IsWindowVisible(window))
        write(topLevelLine(window));
    return TRUE;
}

int commandList(const Arguments& args)
{
    EnumWindows(printEach, !args.empty() && args[0] == L"all");
    return 0;
}

int commandScreen(const Arguments&)
{
    write(L"screen" +
          field(L"size", number(GetSystemMetrics(SM_CXSCREEN)) + L"x" +
                             number(GetSystemMetrics(SM_CYSCREEN))) +
          field(L"dpi", number(static_cast<int>(GetDpiForSystem()))) + L"\n");
    return 0;
}

struct Command {
    const wchar_t* name;
    std::size_t minArgs;
    std::size_t maxArgs;
    int (*run)(const Arguments&);
    const wchar_t* usage;
};

const Command kCommands[] = {
    {L"wait", 1, 2, commandWait, L"CLASS [TITLE]   waits for a top-level window, prints it"},
    {L"wait-visible", 1, 2, commandWaitVisible, L"CLASS [TITLE]   waits until it is visible"},
    {L"wait-hidden", 1, 2, commandWaitHidden, L"CLASS [TITLE]   waits until it exists, hidden"},
    {L"wait-gone", 1, 2, commandWaitGone, L"CLASS [TITLE]   waits until none is visible"},
    {L"window", 1, 2, commandWindow, L"CLASS [TITLE]   prints a top-level window now"},
    {L"dump", 0, 0, commandDump, L"   the application window, the main window, its controls"},
    {L"click", 1, 1, commandClick, L"ID   BM_CLICK on a control of the main window"},
    {L"select", 2, 2, commandSelect, L"ID INDEX   selects a list entry (and CBN_SELCHANGE)"},
    {L"close", 0, 1, commandClose, L"[CLASS]   posts WM_CLOSE to the main window (or CLASS)"},
    {L"minimize", 0, 0, commandMinimize, L"   posts the minimise command to the main window"},
    {L"msgbox", 0, 1, commandMessageBox, L"[CAPTION]   waits for a message box, describes it"},
    {L"msgbox-press", 0, 1, commandMessageBoxPress, L"[ID]   presses OK (or button ID)"},
    {L"start", 2, 2, commandStart, L"SHOW EXE   starts EXE with that show state (SW_...)"},
    {L"menu", 0, 0, commandMenu, L"   waits for a popup menu, prints it"},
    {L"list", 0, 1, commandList, L"[all]   the visible (or all) top-level windows"},
    {L"screen", 0, 0, commandScreen, L"   screen size and DPI"},
};

int usage()
{
    write(L"usage: nocturo-probe [--timeout MS] COMMAND [ARGS...]\n");
    for (const Command& command : kCommands)
        write(std::wstring(L"  ") + command.name + L" " + command.usage + L"\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    Arguments args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == L"--timeout") {
        timeoutMs = static_cast<DWORD>(std::wcstoul(args[1].c_str(), nullptr, 10));
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return usage();
    const std::wstring name = args[0];
    args.erase(args.begin());
    for (const Command& command : kCommands) {
        if (name == command.name) {
            if (args.size() < command.minArgs || args.size() > command.maxArgs)
                return usage();
            return command.run(args);
        }
    }
    return usage();
}
