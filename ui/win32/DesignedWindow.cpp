/*
 * Carries a designed window from creation to its end. CreateFrame makes the window and its tooltip
 * control, Relayout renews the fonts and calls the derived Layout, and Procedure routes each
 * message to the object. The density in dpi_ is shared by all of this: it must be set before fonts
 * are made, and WM_DPICHANGED sets it again and repeats the layout. The object owns its fonts and
 * replaces them only once the controls have the new ones.
 */
#include "ui/win32/DesignedWindow.h"

#include <cwchar>

#include "ui/win32/Application.h"

namespace fettafile::win32 {

HFONT CreateDialogFont(UINT dpi, double points, bool bold, const wchar_t* face) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    LOGFONTW font = metrics.lfMessageFont;
    // A negative height asks for the height of the characters, not of the whole cell; 0.5 rounds
    // to the nearest pixel. For 8 points at 96 dpi, 8 * 96 / 72 + 0.5 is 11.17, so the height is
    // -11; at 144 dpi it is -16.
    font.lfHeight = -static_cast<LONG>(points * dpi / 72.0 + 0.5);
    font.lfWidth = 0;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    if (face != nullptr)
        wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

UINT DpiOf(HWND window) {
    if (window != nullptr)
        return GetDpiForWindow(window);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

Win32Control Win32ControlOf(ControlKind kind, bool defaultButton) {
    switch (kind) {
        case ControlKind::Frame:
            return {WC_BUTTONW, kChild | BS_GROUPBOX, 0};
        case ControlKind::TextBox:
            return {WC_EDITW, kFocusable | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case ControlKind::MultiLineTextBox:
            return {WC_EDITW, kFocusable | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::ComboBox:
            return {WC_COMBOBOXW, kFocusable | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 0};
        case ControlKind::PushButton:
            return {WC_BUTTONW, kFocusable | (defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0};
        case ControlKind::Label:
            // SS_NOPREFIX shows an ampersand in the text as it is, instead of underlining the next
            // letter.
            return {WC_STATICW, kChild | SS_LEFT | SS_NOPREFIX, 0};
        case ControlKind::Image:
            return {WC_STATICW, kChild | SS_ICON | SS_CENTERIMAGE, 0};
        case ControlKind::PictureBox:
            break;
    }
    return {kPictureClass, kFocusable, 0};
}

DesignedWindow::~DesignedWindow() {
    if (font_ != nullptr)
        DeleteObject(font_);
    for (const auto& [design, font] : designFonts_)
        DeleteObject(font);
}

LRESULT CALLBACK DesignedWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    // Without an object to hand it to, a message gets the system's default handling.
    DesignedWindow* self = OwnerOf(window, message, lParam, &DesignedWindow::window_);
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_DPICHANGED:
            // The new density comes first, because Relayout makes its fonts from dpi_.
            self->dpi_ = HIWORD(wParam);
            TakeSuggestedPlace(window, lParam);
            self->Relayout();
            return 0;
        // The child controls still exist at this point, so OnDestroy can reach them. The window
        // leaves the count after that, which may post WM_QUIT.
        case WM_DESTROY:
            self->OnDestroy();
            Application::WindowClosed();
            return self->DefaultProcedure(message, wParam, lParam);
        // The default handling needs window_, so it runs before the handle is cleared. OnDestroyed
        // comes last and the result is kept in a local, since self may no longer exist once it
        // returns.
        case WM_NCDESTROY: {
            const LRESULT result = self->DefaultProcedure(message, wParam, lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->window_ = nullptr;
            self->OnDestroyed();
            return result;
        }
        default:
            return self->OnMessage(message, wParam, lParam);
    }
}

LRESULT DesignedWindow::DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window_, message, wParam, lParam);
}

HWND DesignedWindow::CreateFrame(const wchar_t* windowClass, const std::wstring& caption,
                                 DWORD style, DWORD exStyle, HWND owner) {
    // A pop-up window takes no default place; the caller centres it.
    const int place = (style & WS_POPUP) != 0 ? 0 : CW_USEDEFAULT;
    // Passing this lets Procedure find the object. Messages arrive before the call returns, while
    // dpi_ still has its earlier value.
    HWND window = CreateWindowExW(exStyle, windowClass, caption.c_str(), style, place, place, place,
                                  place, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (window == nullptr)
        return nullptr;
    Application::WindowOpened();
    dpi_ = DpiOf(window);
    // The tooltip is owned by the window, so the system destroys it along with its owner.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    return window;
}

// The order matters: new fonts are made, Layout hands them to the controls, and only then are the
// old ones deleted, as a control keeps using its font until it is given another. On the first call
// there are no old fonts to delete.
void DesignedWindow::Relayout() {
    HFONT old = font_;
    std::vector<std::pair<const FontDesign*, HFONT>> oldDesignFonts;
    oldDesignFonts.swap(designFonts_);
    font_ = CreateDialogFont(dpi_);
    for (const auto& [design, font] : oldDesignFonts) {
        designFonts_.emplace_back(design, CreateDialogFont(dpi_, design->points, design->bold,
                                                           Widen(design->face).c_str()));
    }
    Layout();
    if (old != nullptr)
        DeleteObject(old);
    for (const auto& [design, font] : oldDesignFonts)
        DeleteObject(font);
    // PlaceControls sets fonts without asking for a redraw, so the window is repainted here.
    InvalidateRect(window_, nullptr, TRUE);
}

HFONT DesignedWindow::FontOf(const FontDesign* font) {
    if (font == nullptr)
        return font_;
    // Designs are matched by address, not by content: two equal designs at different addresses get
    // a font each. The pointers are kept, so a design must outlive the window's use of it.
    for (const auto& [design, made] : designFonts_) {
        if (design == font)
            return made;
    }
    // A font first asked for: made at this density, kept with the others.
    designFonts_.emplace_back(
        font, CreateDialogFont(dpi_, font->points, font->bold, Widen(font->face).c_str()));
    return designFonts_.back().second;
}

void DesignedWindow::AddTooltip(HWND control, const char* text, bool frame) {
    if (tooltip_ == nullptr || control == nullptr)
        return;
    // The text is stored before addTool runs, as that reads the last entry. A list keeps its
    // strings in place as it grows, so the pointers handed out stay valid.
    tips_.push_back(Widen(text));
    auto addTool = [this](UINT flags, UINT_PTR id) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.uFlags = flags;
        info.hwnd = window_;
        info.uId = id;
        info.lpszText = tips_.back().data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    };
    if (frame) {
        // This tool is known by the control's identifier and has an empty rectangle until
        // PlaceFrameTooltip gives it one.
        addTool(TTF_SUBCLASS, static_cast<UINT_PTR>(GetDlgCtrlID(control)));
        return;
    }
    addTool(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(control));
    // The pointer over a drop-down list is over its field, a window of its own.
    COMBOBOXINFO combo{};
    combo.cbSize = sizeof combo;
    // The call fails for a control that is not a combo box, which then keeps its single tool. For
    // a combo box the second tool shares the same text.
    if (GetComboBoxInfo(control, &combo) && combo.hwndItem != nullptr)
        addTool(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(combo.hwndItem));
}

void DesignedWindow::PlaceFrameTooltip(int id, const RECT& place) {
    if (tooltip_ == nullptr)
        return;
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = window_;
    // The window and this identifier together pick the tool, so id must be the one the frame
    // control was created with. The rectangle is in client coordinates of window_.
    info.uId = static_cast<UINT_PTR>(id);
    info.rect = place;
    SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace fettafile::win32
