#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/OpenFileDialog.h"
#include "platform/UiServices.h"
#include "platform/win32/Win32UserInterface.h"
#include "platform/win32/WinApi.h"

namespace fettafile::win32 {

// The identifiers of the main window's controls and menu entries, named
// after them; tests find the controls by these (GetDlgItem).
struct Form1Id {
    static constexpr int Frame2 = 1000;
    static constexpr int Text1 = 1001;
    static constexpr int Command1 = 1002;
    static constexpr int Frame3 = 1003;
    static constexpr int Combo1 = 1004;
    static constexpr int Command2 = 1005;
    static constexpr int Command3 = 1006;
    static constexpr int mnuSeleziona = 2001;
    static constexpr int mnuSuddividi = 2002;
    static constexpr int mnuUnisci = 2003;
    static constexpr int mnuChiudi = 2004;
    static constexpr int mnuAbout = 2005;
};

// The window class of the main window, for FindWindow.
inline constexpr wchar_t kForm1Class[] = L"Fettafile.Form1";

// The splitter and the joiner as the commands call them; tests may put
// recording stand-ins in their place.
struct EngineCalls {
    std::function<bool(UiServices&, const std::string&, std::int64_t)> split;
    std::function<bool(UiServices&, const std::string&)> assemble;
    static EngineCalls Real();
};

// The main window on the Windows window library: the file-name field with
// its "..." button, the list of part sizes, "Suddividi" and "Unisci", and
// the "&File" and "&?" menus, laid out in twips at the window's pixel
// density. Messages reach the handlers of the design (Command2_Click,
// mnuUnisci_Click, Form_Unload, ...).
class Form1 {
public:
    Form1(UiServices& ui, Win32UserInterface& user, OpenFileDialog& dialog,
          EngineCalls engine = EngineCalls::Real());
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Creates the window, centred on the screen with the focus in Text1;
    // shows it when show is true. Null when the system refused.
    HWND Create(bool show = true);
    HWND Handle() const { return window_; }

    // True while a split or a join runs, from the check of the field to the
    // last box.
    bool Working() const { return working_; }
    // Puts a path into Text1, as the program does with the file named on its
    // command line.
    void SetFileName(const std::string& path);

    // Takes the paths of a drop: one file fills Text1; a folder, several
    // paths or a drop during a command are refused. True when it took it.
    bool AcceptDrop(const std::vector<std::wstring>& paths);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls();
    void CreateMenus();
    void Layout();
    void OnCommand(int id, int code, HWND control);
    void OnDropFiles(HDROP drop);
    HBRUSH FieldBrush(HDC dc, HWND control);

    void Form_Load();
    void Form_Unload(bool& Cancel);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void mnuSeleziona_Click();
    void mnuSuddividi_Click();
    void mnuUnisci_Click();
    void mnuChiudi_Click();
    void mnuAbout_Click();

    using Handler = void (Form1::*)();
    bool Defer(Handler handler);
    void RunDeferred();
    void RequestClose();

    bool CheckForFile();
    void SelectFile();
    void Split(const std::string& successText);
    void Join(const std::string& successText);
    std::optional<std::int64_t> SelectedPartSize() const;

    HWND Control(int id) const { return GetDlgItem(window_, id); }
    std::string TextOf(int id) const;
    void SetTextOf(int id, const std::string& text);

    UiServices& ui_;
    Win32UserInterface& user_;
    OpenFileDialog& dialog_;
    EngineCalls engine_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    HFONT font_ = nullptr;
    UINT dpi_ = 96;
    HWND lastFocus_ = nullptr;
    bool working_ = false;
    std::vector<Handler> deferred_;
};

}  // namespace fettafile::win32
