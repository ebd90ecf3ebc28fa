#pragma once

#include "platform/win32/WinApi.h"

namespace fettafile::win32 {

// The controls: visible children; those that take the focus are tab stops,
// each a group of its own.
inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
inline constexpr DWORD kFocusable = kChild | WS_TABSTOP | WS_GROUP;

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
