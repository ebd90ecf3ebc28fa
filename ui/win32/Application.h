#pragma once

#include "platform/win32/WinApi.h"

namespace fettafile::win32 {

// What the program's windows share: the program's icon, the hidden window
// that owns the About window (so that it has no taskbar button without
// being owned by the main window), and the count of open windows: the
// program ends when the last one has closed.
class Application {
public:
    // The program's icon at size x size pixels, from the executable's
    // resources; null when the executable has none.
    static HICON Icon(int size);

    // The window that owns the program's secondary windows; never shown.
    static HWND HiddenOwner();

    // Each window reports its creation and its destruction; the last one
    // gone posts WM_QUIT when QuitWhenLastWindowCloses is on (the program
    // turns it on; tests leave it off).
    static void WindowOpened();
    static void WindowClosed();
    static void QuitWhenLastWindowCloses(bool quit);
    static int OpenWindows();

    // The message loop: keyboard navigation (Tab, Enter, Esc, access keys)
    // for the window that has the input, until WM_QUIT. Returns its code.
    static int Run();
    // Hands one message to the window it is for, with the same keyboard
    // navigation; for tests that pump messages themselves.
    static void Dispatch(MSG& msg);
};

}  // namespace fettafile::win32
