#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/WideText.h"
#include "platform/win32/WinApi.h"
#include "ui/WindowDesign.h"
#include "ui/win32/WindowLayout.h"

namespace fettafile::win32 {

// The dialog font the windows were drawn for, 8 points, in the system's
// message face (or face), at dpi. The caller deletes it.
HFONT CreateDialogFont(UINT dpi, double points = 8.0, bool bold = false,
                       const wchar_t* face = nullptr);

// The pixel density of window, or of the primary screen before it exists.
UINT DpiOf(HWND window);

// What the program's windows share on the Windows window library: the
// window procedure that finds the window's object and hands it the
// messages, the controls made and placed from the window's design, their
// fonts and tooltips at the window's pixel density, a new density taken
// from the system, and the end of the window.
class DesignedWindow {
public:
    DesignedWindow(const DesignedWindow&) = delete;
    DesignedWindow& operator=(const DesignedWindow&) = delete;

protected:
    DesignedWindow() = default;
    virtual ~DesignedWindow();

    // The procedure of the windows' classes.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Creates the window of a registered class with this object as its
    // owner, and counts it among the program's open windows. Null when the
    // system refused.
    HWND CreateFrame(const wchar_t* windowClass, const std::wstring& caption, DWORD style,
                     DWORD exStyle, HWND owner);

    // The window's own messages; those it leaves go to DefaultProcedure.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam);
    // Places the controls at dpi_, with the fonts of dpi_ (FontOf); called
    // by Relayout.
    virtual void Layout() = 0;
    // The window is being destroyed (WM_DESTROY).
    virtual void OnDestroy() {}
    // The window is gone (WM_NCDESTROY); the object may delete itself.
    virtual void OnDestroyed() {}

    // Makes the fonts of dpi_ and has the window lay itself out with them.
    void Relayout();
    // The font of a control: its design's, or the dialog font.
    HFONT FontOf(const FontDesign* font);

    // Makes the controls of design, in its order (the system's focus order
    // and stacking), each with the identifier idOf gives it, and their
    // tooltips.
    template <class Id>
    void MakeControls(const WindowDesign<Id>& design, int (*idOf)(Id));
    // Places the controls of design at dpi_, in their fonts.
    template <class Id>
    void PlaceControls(const WindowDesign<Id>& design, int (*idOf)(Id));

    HWND window_ = nullptr;
    UINT dpi_ = 96;

private:
    // A frame lets the pointer through to the window: its tool is its
    // rectangle, placed with the frame.
    void AddTooltip(HWND control, const char* text, bool frame);
    void PlaceFrameTooltip(int id, const RECT& place);

    HWND tooltip_ = nullptr;
    HFONT font_ = nullptr;
    std::vector<std::pair<const FontDesign*, HFONT>> designFonts_;
    std::list<std::wstring> tips_;
};

// The window class and styles of a control of design on Windows.
struct Win32Control {
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle;
};
Win32Control Win32ControlOf(ControlKind kind, bool defaultButton);

// The class of the picture boxes; each window that has one registers it.
inline constexpr wchar_t kPictureClass[] = L"Fettafile.PictureBox";

inline RECT ToRect(const PixelRect& place) {
    return {place.left, place.top, place.left + place.width, place.top + place.height};
}

template <class Id>
void DesignedWindow::MakeControls(const WindowDesign<Id>& design, int (*idOf)(Id)) {
    for (const ControlDesign<Id>& row : design.controls) {
        const Win32Control made = Win32ControlOf(row.kind, design.defaultButton == row.id);
        HWND control = CreateWindowExW(made.exStyle, made.windowClass, Widen(row.text).c_str(),
                                       made.style, 0, 0, 0, 0, window_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(idOf(row.id))),
                                       GetModuleHandleW(nullptr), nullptr);
        if (row.tooltip != nullptr)
            AddTooltip(control, row.tooltip, row.kind == ControlKind::Frame);
    }
}

template <class Id>
void DesignedWindow::PlaceControls(const WindowDesign<Id>& design, int (*idOf)(Id)) {
    for (const ControlDesign<Id>& row : design.controls) {
        HWND control = GetDlgItem(window_, idOf(row.id));
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(row.font)), FALSE);
        const RECT place = ToRect(ToPixels(design, row.id, static_cast<int>(dpi_)));
        SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (row.tooltip != nullptr && row.kind == ControlKind::Frame)
            PlaceFrameTooltip(idOf(row.id), place);
    }
}

}  // namespace fettafile::win32
