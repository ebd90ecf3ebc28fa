#include "ui/win32/WindowLayout.h"

#include "ui/win32/Application.h"

namespace fettafile::win32 {

const ControlLayout* LayoutOf(ControlTable controls, int id) {
    for (const ControlLayout& layout : controls)
        if (layout.id == id)
            return &layout;
    return nullptr;
}

TwipsPlace PlaceInWindow(ControlTable controls, const ControlLayout& layout) {
    TwipsPlace place = layout.place;
    for (const ControlLayout* frame = LayoutOf(controls, layout.container); frame != nullptr;
         frame = LayoutOf(controls, frame->container)) {
        place.left += frame->place.left;
        place.top += frame->place.top;
    }
    return place;
}

HWND CreateControl(HWND window, const ControlLayout& layout, const wchar_t* text) {
    return CreateWindowExW(layout.exStyle, layout.windowClass, text, layout.style, 0, 0, 0, 0,
                           window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)),
                           GetModuleHandleW(nullptr), nullptr);
}

WNDCLASSEXW WindowClass(WNDPROC procedure, const wchar_t* name) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = Application::Icon(GetSystemMetrics(SM_CXICON));
    windowClass.hIconSm = Application::Icon(GetSystemMetrics(SM_CXSMICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = name;
    return windowClass;
}

SIZE CentreOnScreen(HWND window, DWORD style, DWORD exStyle, bool menu, int width, int height,
                    UINT dpi) {
    RECT frame{0, 0, Px(width, dpi), Px(height, dpi)};
    AdjustWindowRectExForDpi(&frame, style, menu ? TRUE : FALSE, exStyle, dpi);
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return size;
}

void TakeSuggestedPlace(HWND window, LPARAM lParam) {
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(window, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace fettafile::win32
