#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/OpenFileDialog.h"
#include "platform/UiServices.h"
#include "platform/win32/WinApi.h"
#include "ui/Form1Design.h"
#include "ui/Form1Logic.h"
#include "ui/win32/DesignedWindow.h"
#include "ui/win32/TaskbarProgress.h"
#include "ui/win32/Win32UserInterface.h"

namespace fettafile::win32 {

// The identifiers of the main window's controls and menu entries on
// Windows: the controls from 1000, the menu entries from 2001, in the order
// of their enumerations.
constexpr int ControlId(Form1Control control) {
    return 1000 + static_cast<int>(control);
}
constexpr int MenuId(Form1Menu entry) {
    return 2001 + static_cast<int>(entry);
}

// The identifiers by the controls' and entries' names; tests find the
// controls by these (GetDlgItem).
struct Form1Id {
    static constexpr int Frame2 = ControlId(Form1Control::Frame2);
    static constexpr int Text1 = ControlId(Form1Control::Text1);
    static constexpr int Command1 = ControlId(Form1Control::Command1);
    static constexpr int Frame3 = ControlId(Form1Control::Frame3);
    static constexpr int Combo1 = ControlId(Form1Control::Combo1);
    static constexpr int Command2 = ControlId(Form1Control::Command2);
    static constexpr int Command3 = ControlId(Form1Control::Command3);
    static constexpr int mnuSeleziona = MenuId(Form1Menu::mnuSeleziona);
    static constexpr int mnuSuddividi = MenuId(Form1Menu::mnuSuddividi);
    static constexpr int mnuUnisci = MenuId(Form1Menu::mnuUnisci);
    static constexpr int mnuChiudi = MenuId(Form1Menu::mnuChiudi);
    static constexpr int mnuAbout = MenuId(Form1Menu::mnuAbout);
};

// The window class of the main window, for FindWindow.
inline constexpr wchar_t kForm1Class[] = L"Fettafile.Form1";

// The main window on the Windows window library: the file-name field with
// its "..." button, the list of part sizes, "Suddividi" and "Unisci", and
// the "&File" and "&?" menus, made from the window's design (Form1Design)
// at the window's pixel density. Its messages reach the handlers of the design (Command2_Click,
// mnuUnisci_Click, Form_Unload, ...) of Form1Logic, which decides.
class Form1 : public Form1Window, private DesignedWindow {
public:
    Form1(UiServices& ui, Win32UserInterface& user, OpenFileDialog& dialog,
          EngineCalls engine = EngineCalls::Real());
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Creates the window, centred on the screen with the focus in Text1;
    // shows it when show is true. Null when the system refused.
    HWND Create(bool show = true);
    HWND Window() const { return window_; }

    // True while a split or a join runs, from its start to its last box.
    bool Working() const { return logic_.Working(); }
    // The progress on the taskbar button.
    TaskbarProgress& Taskbar() { return taskbar_; }

    // Form1Window: the controls, the About window, closing, the window's
    // thread, the work's state.
    std::string FileName() override;
    void SetFileName(const std::string& text) override;
    void AddSizeEntry(const std::string& text, int kilobytes) override;
    void SelectSizeEntry(int index) override;
    std::string SizeText() override;
    WindowHandle Handle() override { return window_; }
    void ShowAbout() override;
    void Close() override;
    void Post(std::function<void()> task) override;
    // On the window's timer; the tasks still waiting go with the window.
    void PostAfter(std::chrono::milliseconds delay, std::function<void()> task) override;
    void SetWorking(bool working) override;
    void ShowProgress(TaskbarState state, std::int64_t done, std::int64_t total) override;

    // Hands the paths of a drop to the logic, which decides
    // (Form1Logic::Drop). True when it took it.
    bool AcceptDrop(const std::vector<std::wstring>& paths);

    // How Post reaches the window's queue: the system's PostMessageW. A test
    // puts in its place one that refuses, as the system does while the queue
    // is full (Wine's queue never is).
    using PostFunction = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
    static inline PostFunction postMessage = &PostMessageW;

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

    void CreateControls();
    void CreateMenus();
    void Layout() override;
    void OnCommand(int id, int code, HWND control);
    void OnDropFiles(HDROP drop);
    // Runs the first task posted, and has the next one run after the
    // messages already in the queue.
    void RunPostedTasks();
    // Runs the task of a timer PostAfter set, once.
    void RunTimedTask(UINT_PTR timer);
    // The window goes: the tasks still posted to it are dropped.
    void DropPostedTasks();
    HBRUSH FieldBrush(HDC dc, HWND control);

    // Runs a handler of the logic.
    void Run(void (Form1Logic::*handler)());

    HWND Control(int id) const { return GetDlgItem(window_, id); }
    std::string TextOf(int id) const;
    void SetTextOf(int id, const std::string& text);

    UiServices& ui_;
    Win32UserInterface& user_;
    TaskbarProgress taskbar_;
    // The window that Post reaches, from any thread; null once it has gone.
    // The tasks posted wait in posted_, and a message that runs them is in
    // the window's queue (or its timer set) while wakeQueued_.
    std::mutex postMutex_;
    HWND postTarget_ = nullptr;
    std::deque<std::function<void()>> posted_;
    bool wakeQueued_ = false;
    // The tasks of PostAfter, by their timers; on the window's thread.
    std::map<UINT_PTR, std::function<void()>> timed_;
    UINT_PTR nextTimer_;
    // A split or a join runs: the controls and menus take no input.
    bool working_ = false;
    Form1Logic logic_;
    HWND lastFocus_ = nullptr;
};

}  // namespace fettafile::win32
