#pragma once

#include <memory>

#include "platform/UiServices.h"
#include "platform/win32/WinApi.h"

namespace fettafile::win32 {

// The identifiers of the About window's controls, named after them. "OK" is
// the window's default and cancel button, so it carries the system's IDOK.
struct AboutId {
    static constexpr int Frame2 = 3000;
    static constexpr int Image1 = 3001;
    static constexpr int Label1 = 3002;
    static constexpr int Label2 = 3003;
    static constexpr int Label3 = 3004;
    static constexpr int Label4 = 3005;
    static constexpr int Frame1 = 3006;
    static constexpr int Picture1 = 3007;
    static constexpr int cmdOK = IDOK;
    static constexpr int cmdSysInfo = 3009;
    static constexpr int Text1 = 3010;
};

// The window class of the About window, for FindWindow.
inline constexpr wchar_t kAboutClass[] = L"Fettafile.frmAbout";

// The About window: the program's name and version, its author and the
// community it was made for, a greeting text, "OK" and "&System Info...".
// A fixed dialog frame with only the close button and no taskbar button,
// owned by no window of the program's (its owner is the program's hidden
// window), so the main window stays usable. It deletes itself when it
// closes; while it is open the program keeps running.
class frmAbout {
public:
    frmAbout(const frmAbout&) = delete;
    frmAbout& operator=(const frmAbout&) = delete;

    HWND Handle() const { return window_; }

    void cmdOK_Click();
    void cmdSysInfo_Click();
    // Finds the system-information program through the registry and starts
    // it, or says that it is not available (ui/SysInfo.h).
    void StartSysInfo();

private:
    friend HWND ShowAboutWindow(UiServices& ui);
    explicit frmAbout(UiServices& ui);
    ~frmAbout();
    HWND Create();
    void CreateControls();
    void Layout();

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    UiServices& ui_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    HFONT font_ = nullptr;
    HFONT titleFont_ = nullptr;
    HICON icon_ = nullptr;
    UINT dpi_ = 96;
};

// Shows the About window, centred on the screen, without an owner among the
// program's windows and without making it modal; when it is open already,
// brings that window to the front instead. Returns its handle.
HWND ShowAboutWindow(UiServices& ui);
// The About window open now, or null.
HWND CurrentAboutWindow();

}  // namespace fettafile::win32
