#include "platform/Launch.h"

#include <windows.h>

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Errors.h"

namespace fettafile {

Status Launch(const std::string& path) {
    // The text is the program's path as it stands: CreateProcessW is given it
    // as the program to start, so no shell reads it, no search path is tried
    // and spaces do not split it. A NUL would cut it short: another program.
    std::wstring program;
    if (path.empty() || path.find('\0') != std::string::npos)
        return StatusFromWin32(ERROR_FILE_NOT_FOUND);
    if (!Widen(path, &program))
        return StatusFromWin32(ERROR_INVALID_NAME);
    for (wchar_t& c : program) {
        if (c == L'/')
            c = L'\\';
    }
    // The program sees its own path, quoted, as its command line.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;  // a normal window that takes the focus
    PROCESS_INFORMATION process{};
    // Nothing of ours is inherited, and it is never waited for.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                          &startup, &process)) {
        return LastWin32Error();
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return Status::Ok();
}

}  // namespace fettafile
