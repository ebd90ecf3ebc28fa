#pragma once

#include <span>

#include "platform/win32/WinApi.h"
#include "ui/win32/Twips.h"

namespace fettafile::win32 {

// One control of a window's table: what it is, the frame it stands in and
// its place in twips there, and the text and tooltip it is made with.
struct ControlLayout {
    int id;
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle;
    int container;  // the frame it stands in, or 0 for the window
    TwipsPlace place;
    const wchar_t* text = L"";
    const wchar_t* tooltip = nullptr;
};

inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
inline constexpr DWORD kFocusable = kChild | WS_TABSTOP | WS_GROUP;

using ControlTable = std::span<const ControlLayout>;

// The control of id in controls, or null.
const ControlLayout* LayoutOf(ControlTable controls, int id);

// A control's place in the window's client area: places inside a frame
// count from the frame's corner, frames inside frames too.
TwipsPlace PlaceInWindow(ControlTable controls, const ControlLayout& layout);

// Makes layout's control in window, with text, at no size yet.
HWND CreateControl(HWND window, const ControlLayout& layout, const wchar_t* text);

// A window class of this program's windows: its icon, the arrow, the
// dialog background. The caller adds what its class needs and registers it.
WNDCLASSEXW WindowClass(WNDPROC procedure, const wchar_t* name);

// Gives window the frame around a client area of width x height twips at
// dpi (with a menu bar when it has one), centred on the work area of the
// screen it is on. Returns the frame's size in pixels.
SIZE CentreOnScreen(HWND window, DWORD style, DWORD exStyle, bool menu, int width, int height,
                    UINT dpi);

// Moves window to the place the system suggests with WM_DPICHANGED (lParam).
void TakeSuggestedPlace(HWND window, LPARAM lParam);

// The object of type T a window belongs to: handed over at creation
// (CREATESTRUCTW::lpCreateParams), which learns its window (handle) then, and
// kept in the window's user data from WM_NCCREATE on. Null for the messages
// that come before it.
template <class T>
T* OwnerOf(HWND window, UINT message, LPARAM lParam, HWND T::*handle) {
    if (message != WM_NCCREATE)
        return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    auto* owner = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (owner != nullptr)
        owner->*handle = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return owner;
}

}  // namespace fettafile::win32
