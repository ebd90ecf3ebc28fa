/*
 * Runs the About window as a modeless dialog with a window class of its own. ShowAboutWindow hands
 * ShowAbout a factory that makes a frmAbout and calls Create, which registers the classes, builds
 * the frame and controls, then centres and shows them. From then on messages drive it: Enter and
 * Esc pass through PressKey, which lets AboutKeyPress choose the action from the focus and Ctrl.
 * The object lives on the heap until OnDestroyed deletes it.
 */
#include "ui/win32/frmAbout.h"

#include <optional>
#include <utility>

#include "platform/win32/WideText.h"
#include "ui/AboutTexts.h"
#include "ui/win32/Application.h"
#include "ui/win32/Resources.h"
#include "ui/win32/WindowLayout.h"

namespace fettafile::win32 {
namespace {

// The picture box that shows the community's logo at its size in pixels at
// the window's density. It takes the focus, as the window's first control.
LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // LR_SHARED leaves the bitmap to the system, which returns the same one at each paint; it
        // must not be deleted here.
        auto* logo = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
                                                     MAKEINTRESOURCEW(IDB_ABOUTLOGO), IMAGE_BITMAP,
                                                     0, 0, LR_SHARED));
        BITMAP info{};
        if (logo != nullptr && GetObjectW(logo, sizeof info, &info) != 0) {
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, logo);
            const UINT dpi = GetDpiForWindow(window);
            SetStretchBltMode(dc, COLORONCOLOR);
            // The bitmap's pixels count as 96 dpi, so one 200 pixels wide is drawn 300 wide at 144
            // dpi.
            StretchBlt(dc, 0, 0, MulDiv(info.bmWidth, static_cast<int>(dpi), 96),
                       MulDiv(info.bmHeight, static_cast<int>(dpi), 96), source, 0, 0, info.bmWidth,
                       info.bmHeight, SRCCOPY);
            // The logo has to leave the memory DC before that DC is deleted, as a selected bitmap
            // stays tied to it.
            SelectObject(source, old);
            DeleteDC(source);
        }
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_LBUTTONDOWN) {
        SetFocus(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

frmAbout::frmAbout(UiServices& ui) : ui_(ui) {}

frmAbout::~frmAbout() {
    // The icon was loaded without LR_SHARED, so this object owns it.
    if (icon_ != nullptr)
        DestroyIcon(icon_);
}

HWND frmAbout::Create() {
    // Registration runs once per process and its result is kept: after a failure each later Create
    // returns null without trying again.
    static const bool registered = [] {
        WNDCLASSEXW windowClass = WindowClass(&DesignedWindow::Procedure, kAboutClass);
        // A dialog of its own class: the system's dialog procedure gives it
        // the default button, Enter, Esc and the focus kept across
        // activations.
        windowClass.cbWndExtra = DLGWINDOWEXTRA;
        WNDCLASSEXW pictureClass = WindowClass(PictureProc, kPictureClass);
        pictureClass.hIcon = nullptr;
        pictureClass.hIconSm = nullptr;
        return RegisterClassExW(&windowClass) != 0 && RegisterClassExW(&pictureClass) != 0;
    }();
    if (!registered)
        return nullptr;

    // A fixed dialog frame: the close button, no minimize or maximize.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    if (CreateFrame(kAboutClass, Widen(kAboutCaption), style, exStyle,
                    Application::HiddenOwner()) == nullptr)
        return nullptr;
    MakeControls(kAboutDesign, ControlId);
    Relayout();

    CentreOnScreen(window_, style, exStyle, false, kAboutDesign.clientWidth,
                   kAboutDesign.clientHeight, dpi_);
    // Tells the dialog procedure which button Enter presses when the focus is not on another
    // button.
    SendMessageW(window_, DM_SETDEFID, ControlId(*kAboutDesign.defaultButton), 0);
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    // The frames, the labels and the image take no focus: it starts on the
    // first control that does.
    SendMessageW(window_, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetNextDlgTabItem(window_, nullptr, FALSE)), TRUE);
    return window_;
}

void frmAbout::Layout() {
    PlaceControls(kAboutDesign, ControlId);
    // The program's icon at the image's size.
    const PixelRect image = ToPixels(kAboutDesign, AboutControl::Image1, static_cast<int>(dpi_));
    HICON icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_FETTAFILE),
                                      IMAGE_ICON, image.width, image.width, LR_DEFAULTCOLOR));
    // The image control gets the new icon before the old one is destroyed, so it never holds a
    // dead handle when the layout runs again.
    SendDlgItemMessageW(window_, AboutId::Image1, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    if (icon_ != nullptr)
        DestroyIcon(icon_);
    icon_ = icon;
}

LRESULT frmAbout::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDCANCEL) {
                PressKey(AboutKey::Escape);
            } else if (id == AboutId::cmdOK) {
                // Enter comes here as the default button's press.
                PressKey(AboutKey::Enter);
            } else if (id == AboutId::cmdSysInfo && HIWORD(wParam) == BN_CLICKED) {
                cmdSysInfo_Click();
            }
            return 0;
        }
        case WM_CLOSE:
            // Left to DefDlgProcW, the close button would come back as IDCANCEL and pass through
            // PressKey, where the focus has a say.
            DestroyWindow(window_);
            return 0;
        default:
            return DefaultProcedure(message, wParam, lParam);
    }
}

LRESULT frmAbout::DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    // DefDlgProcW keeps its state in the extra window bytes Create reserves with DLGWINDOWEXTRA;
    // the two belong together.
    return DefDlgProcW(window_, message, wParam, lParam);
}

// Translates the focused window handle back into its design control by comparing it with each
// row's control. The focus stays empty when no control of this window has it.
void frmAbout::PressKey(AboutKey key) {
    std::optional<AboutControl> focus;
    HWND focused = GetFocus();
    for (const ControlDesign<AboutControl>& row : kAboutDesign.controls) {
        if (focused != nullptr && focused == GetDlgItem(window_, ControlId(row.id)))
            focus = row.id;
    }
    // The high bit of GetKeyState means the key is down; the low bit is only its toggle state.
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (AboutKeyPress(focus, key, control)) {
        case AboutKeyAction::PressOk:
            cmdOK_Click();
            break;
        case AboutKeyAction::PressSysInfo:
            cmdSysInfo_Click();
            break;
        case AboutKeyAction::NewLine:
            break;  // the text box takes Ctrl+Enter itself
    }
}

void frmAbout::OnDestroy() {
    AboutClosed(this);
}

void frmAbout::OnDestroyed() {
    // Relies on the object having been made with new, and no member may be used after this.
    delete this;
}

void frmAbout::BringToFront() {
    if (IsIconic(window_))
        ShowWindow(window_, SW_RESTORE);
    SetForegroundWindow(window_);
}

void frmAbout::cmdOK_Click() {
    // Destroying the window can end in OnDestroyed deleting this object, so neither this method
    // nor PressKey touches a member afterwards.
    DestroyWindow(window_);
}

void frmAbout::cmdSysInfo_Click() {
    StartSysInfo();
}

void frmAbout::StartSysInfo() {
    // The qualification is needed: the member of the same name hides the namespace's function.
    fettafile::StartSysInfo(ui_);
}

HWND ShowAboutWindow(UiServices& ui) {
    AboutWindow* shown = ShowAbout([&ui]() -> AboutWindow* {
        auto* about = new frmAbout(ui);
        if (about->Create() == nullptr) {
            delete about;
            return nullptr;
        }
        return about;
    });
    // The cast is unchecked and relies on the factory above making only frmAbout objects. The base
    // is private, so it compiles here only because this function is a friend.
    return shown != nullptr ? static_cast<frmAbout*>(shown)->Handle() : nullptr;
}

HWND CurrentAboutWindow() {
    AboutWindow* open = OpenAbout();
    return open != nullptr ? static_cast<frmAbout*>(open)->Handle() : nullptr;
}

}  // namespace fettafile::win32
