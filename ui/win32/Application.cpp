/*
 * Keeps a process-wide count of open windows and runs their message loop. DesignedWindow raises
 * the count when its window is created and lowers it on WM_DESTROY. At zero, with quitting turned
 * on, WM_QUIT is posted and Run returns. The post reaches only the calling thread's queue, so
 * windows must close on the thread that is in Run.
 */
#include "ui/win32/Application.h"

#include "ui/win32/Resources.h"

namespace fettafile::win32 {
namespace {

int openWindows = 0;
bool quitAtEnd = false;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HICON Application::Icon(int size) {
    // LR_SHARED leaves the icon with the system: callers must not destroy it.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_FETTAFILE),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

HWND Application::HiddenOwner() {
    // Made on the first call only; later calls return the same handle.
    static HWND owner = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Fettafile.Application";
        RegisterClassExW(&windowClass);
        return CreateWindowExW(0, windowClass.lpszClassName, L"Fettafile", WS_OVERLAPPED, 0, 0, 0,
                               0, nullptr, nullptr, windowClass.hInstance, nullptr);
    }();
    return owner;
}

void Application::WindowOpened() {
    ++openWindows;
}

void Application::WindowClosed() {
    if (--openWindows == 0 && quitAtEnd)
        PostQuitMessage(0);
}

void Application::QuitWhenLastWindowCloses(bool quit) {
    quitAtEnd = quit;
}

int Application::OpenWindows() {
    return openWindows;
}

void Application::Dispatch(MSG& msg) {
    // The keys of dialog navigation go to the top-level window the message
    // is for, when it is one of the program's.
    if (msg.hwnd != nullptr) {
        HWND top = GetAncestor(msg.hwnd, GA_ROOT);
        wchar_t name[32] = {};
        GetClassNameW(top, name, 32);
        // Ten characters are compared, the length of "Fettafile.", so the class name's prefix
        // decides. A message IsDialogMessageW has taken is already handled and must not be
        // dispatched again.
        if (wcsncmp(name, L"Fettafile.", 10) == 0 && IsDialogMessageW(top, &msg))
            return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int Application::Run() {
    MSG msg;
    // WM_QUIT gives 0 and an error gives -1; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        Dispatch(msg);
    return static_cast<int>(msg.wParam);
}

}  // namespace fettafile::win32
