#pragma once

#include <memory>

#include "platform/UiServices.h"
#include "platform/win32/WinApi.h"
#include "ui/AboutDesign.h"
#include "ui/AboutLogic.h"
#include "ui/win32/DesignedWindow.h"

namespace fettafile::win32 {

// The identifiers of the About window's controls on Windows: from 3000, in
// the order of their enumeration. "OK" is the window's default and cancel
// button, so it carries the system's IDOK.
constexpr int ControlId(AboutControl control) {
    return control == AboutControl::cmdOK ? IDOK : 3000 + static_cast<int>(control);
}

// The identifiers by the controls' names; tests find the controls by these.
struct AboutId {
    static constexpr int Frame2 = ControlId(AboutControl::Frame2);
    static constexpr int Image1 = ControlId(AboutControl::Image1);
    static constexpr int Label1 = ControlId(AboutControl::Label1);
    static constexpr int Label2 = ControlId(AboutControl::Label2);
    static constexpr int Label3 = ControlId(AboutControl::Label3);
    static constexpr int Label4 = ControlId(AboutControl::Label4);
    static constexpr int Frame1 = ControlId(AboutControl::Frame1);
    static constexpr int Picture1 = ControlId(AboutControl::Picture1);
    static constexpr int cmdOK = ControlId(AboutControl::cmdOK);
    static constexpr int cmdSysInfo = ControlId(AboutControl::cmdSysInfo);
    static constexpr int Text1 = ControlId(AboutControl::Text1);
};

// The window class of the About window, for FindWindow.
inline constexpr wchar_t kAboutClass[] = L"Fettafile.frmAbout";

// The About window: the program's name and version, its author and the
// community it was made for, a greeting text, "OK" and "&System Info...".
// A fixed dialog frame with only the close button and no taskbar button,
// owned by no window of the program's (its owner is the program's hidden
// window), so the main window stays usable. It is made from its design
// (AboutDesign); its keys and the one-window rule are the About window's
// logic's (AboutLogic). It deletes itself when it closes; while it is open
// the program keeps running.
class frmAbout : private DesignedWindow, private AboutWindow {
public:
    HWND Handle() const { return window_; }

    void cmdOK_Click();
    void cmdSysInfo_Click();
    // Finds the system-information program through the registry and starts
    // it, or says that it is not available (ui/SysInfo.h).
    void StartSysInfo();

private:
    friend HWND ShowAboutWindow(UiServices& ui);
    friend HWND CurrentAboutWindow();
    explicit frmAbout(UiServices& ui);
    ~frmAbout() override;
    HWND Create();

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout() override;
    void OnDestroy() override;
    void OnDestroyed() override;
    // AboutWindow
    void BringToFront() override;

    // Enter or Esc, as the system's dialog navigation hands them on.
    void PressKey(AboutKey key);

    UiServices& ui_;
    HICON icon_ = nullptr;
};

// Shows the About window, centred on the screen, without an owner among the
// program's windows and without making it modal; when it is open already,
// brings that window to the front instead. Returns its handle.
HWND ShowAboutWindow(UiServices& ui);
// The About window open now, or null.
HWND CurrentAboutWindow();

}  // namespace fettafile::win32
