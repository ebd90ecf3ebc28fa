#include "ui/win32/Form1.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <utility>

#include "platform/win32/WideText.h"
#include "ui/win32/Application.h"
#include "ui/win32/WindowLayout.h"
#include "ui/win32/frmAbout.h"

namespace fettafile::win32 {
namespace {

// Runs the tasks posted to the window's thread (Post): one such message at
// most waits in the window's queue, whatever the number of tasks.
constexpr UINT kRunTasks = WM_APP + 1;
// The same, for a post the window's own thread could not make: the system's
// timer needs no room in the queue.
constexpr UINT_PTR kRunTasksTimer = 1;
// The timers of PostAfter's tasks, from this one on.
constexpr UINT_PTR kFirstTaskTimer = 2;

// The controls and the menu entries that take no input during the work.
constexpr int kWorkDisabledControls[] = {Form1Id::Text1, Form1Id::Command1, Form1Id::Command2,
                                         Form1Id::Command3, Form1Id::Combo1};
constexpr int kWorkDisabledEntries[] = {Form1Id::mnuSeleziona, Form1Id::mnuSuddividi,
                                        Form1Id::mnuUnisci, Form1Id::mnuAbout};

std::wstring WindowText(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

Form1::Form1(UiServices& ui, Win32UserInterface& user, OpenFileDialog& dialog, EngineCalls engine)
    : ui_(ui),
      user_(user),
      nextTimer_(kFirstTaskTimer),
      logic_(*this, ui, dialog, std::move(engine)) {}

Form1::~Form1() {
    if (IsWindow(window_))
        DestroyWindow(window_);
}

HWND Form1::Create(bool show) {
    static const ATOM registered = [] {
        const WNDCLASSEXW windowClass = WindowClass(&DesignedWindow::Procedure, kForm1Class);
        return RegisterClassExW(&windowClass);
    }();
    if (registered == 0)
        return nullptr;

    // The platform's default main window: sizable, with the system menu,
    // minimize and maximize buttons and a taskbar button.
    const DWORD style = WS_OVERLAPPEDWINDOW;
    const DWORD exStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
    if (CreateFrame(kForm1Class, Widen(kAppTitle), style, exStyle, nullptr) == nullptr)
        return nullptr;
    {
        std::lock_guard lock(postMutex_);
        postTarget_ = window_;
    }
    CreateMenus();
    CreateControls();
    logic_.Form_Load();
    Relayout();

    // The window's size for its client area at this density, centred on the
    // work area of the screen it is on.
    const SIZE frame = CentreOnScreen(window_, style, exStyle, true, kForm1Design.clientWidth,
                                      kForm1Design.clientHeight, dpi_);
    // The menu bar may wrap at a small width; the client area keeps its
    // height below it.
    const int clientHeight = TwipsToPixels(kForm1Design.clientHeight, static_cast<int>(dpi_));
    RECT client;
    GetClientRect(window_, &client);
    if (client.bottom != clientHeight) {
        SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy + clientHeight - client.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
    if (show) {
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
    }
    SetFocus(Control(Form1Id::Text1));
    lastFocus_ = Control(Form1Id::Text1);
    user_.SetWindow(window_);
    return window_;
}

void Form1::CreateControls() {
    MakeControls(kForm1Design, ControlId);
    // The field holds one line of any length.
    SendMessageW(Control(Form1Id::Text1), EM_SETLIMITTEXT, 0, 0);
}

void Form1::CreateMenus() {
    HMENU bar = CreateMenu();
    for (const MenuDesign<Form1Menu>& menu : kForm1Menus) {
        HMENU popup = CreatePopupMenu();
        for (const MenuEntryDesign<Form1Menu>& entry : menu.entries)
            AppendMenuW(popup, MF_STRING, MenuId(entry.id), Widen(entry.caption).c_str());
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), Widen(menu.caption).c_str());
    }
    SetMenu(window_, bar);
}

// Places every control at this density, in the font of this density.
void Form1::Layout() {
    PlaceControls(kForm1Design, ControlId);
    // The height the design gives the size list is its field's; the list
    // drops below it.
    HWND combo = Control(Form1Id::Combo1);
    const RECT r = ToRect(ToPixels(kForm1Design, Form1Control::Combo1, static_cast<int>(dpi_)));
    const auto entries = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    SendMessageW(combo, CB_SETMINVISIBLE, static_cast<WPARAM>(entries), 0);
    const auto item = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(combo, nullptr, r.left, r.top, r.right - r.left,
                 r.bottom - r.top + item * entries + 2 * TwipsToPixels(30, static_cast<int>(dpi_)),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The field's height follows its item height: make it the design's,
    // measuring again after each change (systems differ in what they add to
    // the height asked for).
    const int target = r.bottom - r.top;
    auto fieldHeight = [combo] {
        RECT field;
        GetWindowRect(combo, &field);
        return static_cast<int>(field.bottom - field.top);
    };
    int request =
        static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) +
        target - fieldHeight();
    for (int attempt = 0; attempt < 4 && fieldHeight() != target && request > 0; ++attempt) {
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), request);
        request += target - fieldHeight();
    }
}

std::string Form1::FileName() {
    return TextOf(Form1Id::Text1);
}

void Form1::SetFileName(const std::string& text) {
    SetTextOf(Form1Id::Text1, text);
    // A path longer than the field shows its end, the file's name: the
    // caret goes after the last character and the field scrolls to it.
    HWND field = Control(Form1Id::Text1);
    const int length = GetWindowTextLengthW(field);
    SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(field, EM_SCROLLCARET, 0, 0);
}

void Form1::AddSizeEntry(const std::string& text, int kilobytes) {
    HWND combo = Control(Form1Id::Combo1);
    const LRESULT index =
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), kilobytes);
}

void Form1::SelectSizeEntry(int index) {
    SendMessageW(Control(Form1Id::Combo1), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string Form1::SizeText() {
    return TextOf(Form1Id::Combo1);
}

void Form1::ShowAbout() {
    ShowAboutWindow(ui_);
}

void Form1::Close() {
    SendMessageW(window_, WM_CLOSE, 0, 0);
}

void Form1::Post(std::function<void()> task) {
    std::unique_lock lock(postMutex_);
    if (postTarget_ == nullptr)
        return;  // the window has gone, and nothing is left to run it
    posted_.push_back(std::move(task));
    if (wakeQueued_)
        return;
    wakeQueued_ = true;
    // The system refuses a post only while the window's queue is full of
    // other messages: the window's thread empties it meanwhile, so another
    // thread tries again, and the window's own thread leaves the tasks to a
    // timer. A task is never lost while the window lives: the work may be
    // waiting for it.
    while (!postMessage(postTarget_, kRunTasks, 0, 0)) {
        if (GetWindowThreadProcessId(postTarget_, nullptr) == GetCurrentThreadId()) {
            SetTimer(postTarget_, kRunTasksTimer, 10, nullptr);
            return;
        }
        lock.unlock();
        Sleep(5);
        lock.lock();
        if (postTarget_ == nullptr)
            return;
    }
}

void Form1::PostAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    if (!IsWindow(window_))
        return;  // the window has gone, and nothing is left to run it
    const UINT_PTR timer = nextTimer_++;
    const auto elapse = static_cast<UINT>(
        std::clamp<long long>(delay.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    if (SetTimer(window_, timer, elapse, nullptr) == 0) {
        // Without a timer the task runs after the messages in the queue.
        Post(std::move(task));
        return;
    }
    timed_.emplace(timer, std::move(task));
}

void Form1::RunTimedTask(UINT_PTR timer) {
    KillTimer(window_, timer);
    auto entry = timed_.extract(timer);
    if (!entry.empty())
        entry.mapped()();
}

void Form1::RunPostedTasks() {
    KillTimer(window_, kRunTasksTimer);
    std::function<void()> task;
    {
        std::lock_guard lock(postMutex_);
        if (posted_.empty()) {
            wakeQueued_ = false;
            return;
        }
        task = std::move(posted_.front());
        posted_.pop_front();
        // One task a message, as the window's other messages come: the next
        // one's message goes behind them, and a box this task shows runs it
        // from its own loop.
        wakeQueued_ = !posted_.empty();
        if (wakeQueued_ && !postMessage(window_, kRunTasks, 0, 0))
            SetTimer(window_, kRunTasksTimer, 10, nullptr);
    }
    task();
}

void Form1::DropPostedTasks() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(postMutex_);
        postTarget_ = nullptr;
        dropped.swap(posted_);
    }
    KillTimer(window_, kRunTasksTimer);
    for (const auto& [timer, task] : timed_)
        KillTimer(window_, timer);
    std::map<UINT_PTR, std::function<void()>> timed;
    timed.swap(timed_);
    MSG msg;
    while (PeekMessageW(&msg, window_, kRunTasks, kRunTasks, PM_REMOVE)) {
    }
    // The tasks dropped are destroyed here, outside the lock.
}

void Form1::SetWorking(bool working) {
    if (working == working_)
        return;
    working_ = working;
    HWND focus = GetFocus();
    if (working && focus != nullptr && IsChild(window_, focus))
        lastFocus_ = focus;
    // Esc reaches the window itself while its controls take no input; a
    // control that loses its input with the focus in it would leave the
    // focus nowhere.
    if (working && GetActiveWindow() == window_)
        SetFocus(window_);
    // The controls keep showing what they hold, greyed.
    for (int id : kWorkDisabledControls)
        EnableWindow(Control(id), working ? FALSE : TRUE);
    // "Chiudi" stays: it asks whether to stop, as the close button does.
    HMENU menu = GetMenu(window_);
    for (int id : kWorkDisabledEntries)
        EnableMenuItem(menu, static_cast<UINT>(id),
                       MF_BYCOMMAND | (working ? MF_GRAYED : MF_ENABLED));
    DrawMenuBar(window_);
    if (!working && GetActiveWindow() == window_ && lastFocus_ != nullptr && IsWindow(lastFocus_))
        SetFocus(lastFocus_);
    // The pointer over the window changes now, not at its next move.
    POINT at;
    if (GetCursorPos(&at)) {
        HWND under = WindowFromPoint(at);
        if (under == window_ || IsChild(window_, under))
            SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                         MAKELPARAM(SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)),
                                    WM_MOUSEMOVE));
    }
}

void Form1::ShowProgress(TaskbarState state, std::int64_t done, std::int64_t total) {
    taskbar_.Show(window_, state, done, total);
}

void Form1::Run(void (Form1Logic::*handler)()) {
    (logic_.*handler)();
}

std::string Form1::TextOf(int id) const {
    return Narrow(WindowText(Control(id)));
}

void Form1::SetTextOf(int id, const std::string& text) {
    SetWindowTextW(Control(id), Widen(text).c_str());
}

LRESULT Form1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_CLOSE: {
            // The close button, the system menu, Alt+F4 and "Chiudi" all
            // come here.
            bool cancel = false;
            logic_.Form_Unload(cancel);
            if (!cancel)
                DestroyWindow(window_);
            return 0;
        }
        case WM_ACTIVATE:
            // The focus comes back to the control that had it.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(window_, focus))
                    lastFocus_ = focus;
            } else if (working_) {
                // During the work the window itself has it, for Esc.
                SetFocus(window_);
                return 0;
            } else if (lastFocus_ != nullptr && IsWindow(lastFocus_) && !IsIconic(window_)) {
                SetFocus(lastFocus_);
                return 0;
            }
            break;
        case WM_SETFOCUS:
            if (!working_ && lastFocus_ != nullptr && IsWindow(lastFocus_))
                SetFocus(lastFocus_);
            return 0;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_CTLCOLOREDIT: {
            HWND control = reinterpret_cast<HWND>(lParam);
            if (control == Control(Form1Id::Text1) ||
                GetParent(control) == Control(Form1Id::Combo1))
                return reinterpret_cast<LRESULT>(
                    FieldBrush(reinterpret_cast<HDC>(wParam), control));
            break;
        }
        case WM_SETCURSOR:
            // Busy, though it still answers: the pointer with the hourglass.
            if (working_ && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
                return TRUE;
            }
            break;
        case kRunTasks:
            RunPostedTasks();
            return 0;
        case WM_TIMER:
            if (wParam == kRunTasksTimer) {
                RunPostedTasks();
                return 0;
            }
            if (wParam >= kFirstTaskTimer) {
                RunTimedTask(wParam);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void Form1::OnDestroy() {
    DropPostedTasks();
    if (user_.Window() == window_)
        user_.SetWindow(nullptr);
}

// Text1 and the size list are painted on the colour of a button's
// highlight, not on the usual window background.
HBRUSH Form1::FieldBrush(HDC dc, HWND) {
    SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return GetSysColorBrush(COLOR_BTNHIGHLIGHT);
}

void Form1::OnCommand(int id, int code, HWND control) {
    if (control == nullptr) {
        // Menu entries, and Enter or Esc from the keyboard navigation.
        switch (id) {
            case Form1Id::mnuSeleziona:
                Run(&Form1Logic::mnuSeleziona_Click);
                break;
            case Form1Id::mnuSuddividi:
                Run(&Form1Logic::mnuSuddividi_Click);
                break;
            case Form1Id::mnuUnisci:
                Run(&Form1Logic::mnuUnisci_Click);
                break;
            case Form1Id::mnuChiudi:
                Run(&Form1Logic::mnuChiudi_Click);
                break;
            case Form1Id::mnuAbout:
                Run(&Form1Logic::mnuAbout_Click);
                break;
            case IDOK: {
                // No button is the window's default: Enter presses the
                // button that has the focus, and starts nothing elsewhere.
                HWND focus = GetFocus();
                const int focusId =
                    focus != nullptr && GetParent(focus) == window_ ? GetDlgCtrlID(focus) : 0;
                if (focusId == Form1Id::Command1 || focusId == Form1Id::Command2 ||
                    focusId == Form1Id::Command3)
                    OnCommand(focusId, BN_CLICKED, focus);
                break;
            }
            case IDCANCEL:
                // Esc starts nothing; during the work it asks whether to
                // stop it.
                Run(&Form1Logic::EscapePressed);
                break;
            default:
                break;
        }
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
        case Form1Id::Command1:
            Run(&Form1Logic::Command1_Click);
            break;
        case Form1Id::Command2:
            Run(&Form1Logic::Command2_Click);
            break;
        case Form1Id::Command3:
            Run(&Form1Logic::Command3_Click);
            break;
        default:
            break;
    }
}

void Form1::OnDropFiles(HDROP drop) {
    std::vector<std::wstring> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(std::move(path));
    }
    DragFinish(drop);
    AcceptDrop(paths);
}

bool Form1::AcceptDrop(const std::vector<std::wstring>& paths) {
    std::vector<std::string> narrow;
    for (const std::wstring& path : paths)
        narrow.push_back(Narrow(path));
    return logic_.Drop(narrow);
}

}  // namespace fettafile::win32
