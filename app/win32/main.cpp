#include <string>

#include "platform/UiServices.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinApi.h"
#include "ui/win32/Application.h"
#include "ui/win32/Form1.h"
#include "ui/win32/Win32OpenFileDialog.h"
#include "ui/win32/Win32UserInterface.h"

// The program on Windows: the main window over the system's message boxes
// and open-file dialog. A path on the command line ("Open with", a part file
// opened from Explorer) goes into the file-name field.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    fettafile::Win32UserInterface user;
    fettafile::FileSlots files;
    fettafile::UiServices ui(user, files);
    fettafile::Win32OpenFileDialog dialog;
    fettafile::win32::Form1 form(ui, user, dialog);
    fettafile::win32::Application::QuitWhenLastWindowCloses(true);
    if (form.Create() == nullptr)
        return 1;

    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments != nullptr) {
        if (count >= 2)
            form.SetFileName(fettafile::Narrow(arguments[1]));
        LocalFree(arguments);
    }
    return fettafile::win32::Application::Run();
}
