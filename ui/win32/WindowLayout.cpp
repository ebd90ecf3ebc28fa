/*
 * Holds the steps the windows share: filling in a window class, giving a window its size and
 * centred place, and following a density change. WindowClass registers nothing, so a caller can
 * still adjust the record.
 */
#include "ui/win32/WindowLayout.h"

#include "ui/WindowDesign.h"
#include "ui/win32/Application.h"

namespace fettafile::win32 {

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
    const int d = static_cast<int>(dpi);
    RECT frame{0, 0, TwipsToPixels(width, d), TwipsToPixels(height, d)};
    // The client area starts at 0,0, so the frame's left and top go negative; the size must be
    // taken as a difference.
    AdjustWindowRectExForDpi(&frame, style, menu ? TRUE : FALSE, exStyle, dpi);
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // Offsets start from the work area's own corner, which need not be 0,0 on a second screen.
    // With a work area from 0 to 1920 and a frame 400 wide, left is 760.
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
