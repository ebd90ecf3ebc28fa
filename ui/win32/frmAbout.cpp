#include "ui/win32/frmAbout.h"

#include <array>
#include <utility>

#include "platform/win32/WideText.h"
#include "ui/AboutTexts.h"
#include "ui/win32/Application.h"
#include "ui/win32/Resources.h"
#include "ui/win32/SystemInformation.h"
#include "ui/win32/Twips.h"
#include "ui/win32/WindowLayout.h"

namespace fettafile::win32 {
namespace {

constexpr wchar_t kPictureClass[] = L"Fettafile.PictureBox";

constexpr int kClientWidth = 5922;
constexpr int kClientHeight = 3724;

HWND openWindow = nullptr;

// The controls that take the focus first, in their tab order (the system
// moves the focus in the order the controls were made); then the rest,
// beneath them: Text1 lies in front of Frame2, the picture in front of
// Frame1, and Frame1 in front of the title, which reaches under it.
const std::array<ControlLayout, 11> kControls{{
    {AboutId::Picture1, kPictureClass, kFocusable, 0, AboutId::Frame1, {252, 252, 1148, 392}},
    {AboutId::cmdSysInfo,
     WC_BUTTONW,
     kFocusable | BS_PUSHBUTTON,
     0,
     AboutId::Frame2,
     {4410, 2898, 1120, 345}},
    {AboutId::cmdOK,
     WC_BUTTONW,
     kFocusable | BS_DEFPUSHBUTTON,
     0,
     AboutId::Frame2,
     {4410, 2394, 1134, 345}},
    {AboutId::Text1,
     WC_EDITW,
     kFocusable | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL,
     WS_EX_CLIENTEDGE,
     0,
     {252, 1890, 4172, 1652}},
    {AboutId::Frame1, WC_BUTTONW, kChild | BS_GROUPBOX, 0, AboutId::Frame2, {3906, 126, 1652, 770}},
    {AboutId::Image1,
     WC_STATICW,
     kChild | SS_ICON | SS_CENTERIMAGE,
     0,
     AboutId::Frame2,
     {126, 126, 448, 448}},
    {AboutId::Label1,
     WC_STATICW,
     kChild | SS_LEFT | SS_NOPREFIX,
     0,
     AboutId::Frame2,
     {630, 126, 4172, 392}},
    {AboutId::Label2,
     WC_STATICW,
     kChild | SS_LEFT | SS_NOPREFIX,
     0,
     AboutId::Frame2,
     {630, 504, 3920, 266}},
    {AboutId::Label3,
     WC_STATICW,
     kChild | SS_LEFT | SS_NOPREFIX,
     0,
     AboutId::Frame2,
     {630, 756, 3794, 266}},
    {AboutId::Label4,
     WC_STATICW,
     kChild | SS_LEFT | SS_NOPREFIX,
     0,
     AboutId::Frame2,
     {630, 1008, 3668, 266}},
    {AboutId::Frame2, WC_BUTTONW, kChild | BS_GROUPBOX, 0, 0, {126, 0, 5684, 3668}},
}};

// Where a control of the table lies in the client area.
TwipsPlace PlaceOf(int id) {
    return PlaceInWindow(kControls, *LayoutOf(kControls, id));
}

std::wstring TextOf(int id) {
    switch (id) {
        case AboutId::Label1:
            return Widen(kAboutCaption);
        case AboutId::Label2:
            return Widen(kAboutMadeBy);
        case AboutId::Label3:
            return Widen(kAboutAuthor);
        case AboutId::Label4:
            return Widen(kAboutDedication);
        case AboutId::Frame1:
            return Widen(kCommunityAddress);
        case AboutId::cmdOK:
            return L"OK";
        case AboutId::cmdSysInfo:
            return L"&System Info...";
        case AboutId::Text1:
            return Widen(kGreetingText);
        default:
            return L"";
    }
}

// The picture box that shows the community's logo at its size in pixels at
// the window's density. It takes the focus, as the window's first control.
LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        auto* logo = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
                                                     MAKEINTRESOURCEW(IDB_ABOUTLOGO), IMAGE_BITMAP,
                                                     0, 0, LR_SHARED));
        BITMAP info{};
        if (logo != nullptr && GetObjectW(logo, sizeof info, &info) != 0) {
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, logo);
            const UINT dpi = GetDpiForWindow(window);
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, 0, 0, MulDiv(info.bmWidth, static_cast<int>(dpi), 96),
                       MulDiv(info.bmHeight, static_cast<int>(dpi), 96), source, 0, 0, info.bmWidth,
                       info.bmHeight, SRCCOPY);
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
    if (font_ != nullptr)
        DeleteObject(font_);
    if (titleFont_ != nullptr)
        DeleteObject(titleFont_);
    if (icon_ != nullptr)
        DestroyIcon(icon_);
}

HWND frmAbout::Create() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass = WindowClass(&frmAbout::WindowProc, kAboutClass);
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
    window_ = CreateWindowExW(exStyle, kAboutClass, Widen(kAboutCaption).c_str(), style, 0, 0, 0, 0,
                              Application::HiddenOwner(), nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        return nullptr;
    Application::WindowOpened();
    dpi_ = GetDpiForWindow(window_);
    CreateControls();
    Layout();

    CentreOnScreen(window_, style, exStyle, false, kClientWidth, kClientHeight, dpi_);
    SendMessageW(window_, DM_SETDEFID, AboutId::cmdOK, 0);
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    // The frames, the labels and the image take no focus: it starts on the
    // picture.
    SendMessageW(window_, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(window_, AboutId::Picture1)), TRUE);
    return window_;
}

void frmAbout::CreateControls() {
    for (const ControlLayout& layout : kControls)
        CreateControl(window_, layout, TextOf(layout.id).c_str());
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
}

void frmAbout::Layout() {
    HFONT font = CreateDialogFont(dpi_);
    HFONT titleFont = CreateDialogFont(dpi_, 12.96, true, L"MS Sans Serif");
    for (const ControlLayout& layout : kControls) {
        HWND control = GetDlgItem(window_, layout.id);
        SendMessageW(control, WM_SETFONT,
                     reinterpret_cast<WPARAM>(layout.id == AboutId::Label1 ? titleFont : font),
                     FALSE);
        const RECT r = PixelRect(PlaceInWindow(kControls, layout), dpi_);
        SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (font_ != nullptr)
        DeleteObject(font_);
    if (titleFont_ != nullptr)
        DeleteObject(titleFont_);
    font_ = font;
    titleFont_ = titleFont;

    // The program's icon at the image's size.
    const RECT image = PixelRect(PlaceOf(AboutId::Image1), dpi_);
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_FETTAFILE), IMAGE_ICON,
                   image.right - image.left, image.right - image.left, LR_DEFAULTCOLOR));
    SendDlgItemMessageW(window_, AboutId::Image1, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    if (icon_ != nullptr)
        DestroyIcon(icon_);
    icon_ = icon;

    // The community's frame and its logo share one tooltip. The frame lets
    // the pointer through to the window, so its tool is its rectangle.
    if (tooltip_ != nullptr) {
        static const std::wstring tip = Widen(kCommunityTip);
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = window_;
        info.uId = AboutId::Frame1;
        SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        info.uFlags = TTF_SUBCLASS;
        info.rect = PixelRect(PlaceOf(AboutId::Frame1), dpi_);
        info.lpszText = const_cast<wchar_t*>(tip.c_str());
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        TTTOOLINFOW picture{};
        picture.cbSize = sizeof picture;
        picture.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        picture.hwnd = window_;
        picture.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(window_, AboutId::Picture1));
        picture.lpszText = const_cast<wchar_t*>(tip.c_str());
        SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&picture));
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&picture));
    }
}

LRESULT CALLBACK frmAbout::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    frmAbout* self = OwnerOf(window, message, lParam, &frmAbout::window_);
    if (self == nullptr)
        return DefDlgProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT frmAbout::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDCANCEL) {
                cmdOK_Click();  // Esc, wherever the focus is
            } else if (id == AboutId::cmdOK) {
                // Enter comes here as the default button's press; on
                // "System Info" it presses that one.
                if (GetFocus() == GetDlgItem(window_, AboutId::cmdSysInfo))
                    cmdSysInfo_Click();
                else
                    cmdOK_Click();
            } else if (id == AboutId::cmdSysInfo && HIWORD(wParam) == BN_CLICKED) {
                cmdSysInfo_Click();
            }
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(window_);
            return 0;
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wParam);
            TakeSuggestedPlace(window_, lParam);
            Layout();
            return 0;
        }
        case WM_DESTROY:
            if (openWindow == window_)
                openWindow = nullptr;
            Application::WindowClosed();
            break;
        case WM_NCDESTROY: {
            const LRESULT result = DefDlgProcW(window_, message, wParam, lParam);
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            delete this;
            return result;
        }
        default:
            break;
    }
    return DefDlgProcW(window_, message, wParam, lParam);
}

void frmAbout::cmdOK_Click() {
    DestroyWindow(window_);
}

void frmAbout::cmdSysInfo_Click() {
    StartSysInfo();
}

void frmAbout::StartSysInfo() {
    StartSystemInformation(ui_);
}

HWND ShowAboutWindow(UiServices& ui) {
    if (openWindow != nullptr && IsWindow(openWindow)) {
        if (IsIconic(openWindow))
            ShowWindow(openWindow, SW_RESTORE);
        SetForegroundWindow(openWindow);
        return openWindow;
    }
    auto* about = new frmAbout(ui);
    HWND window = about->Create();
    if (window == nullptr) {
        delete about;
        return nullptr;
    }
    openWindow = window;
    return window;
}

HWND CurrentAboutWindow() {
    return openWindow != nullptr && IsWindow(openWindow) ? openWindow : nullptr;
}

}  // namespace fettafile::win32
