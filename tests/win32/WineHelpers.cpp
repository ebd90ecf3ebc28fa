/*
 * Runs reg.exe, finds, awaits and ends child processes of the test, and looks up paths.
 * ChildrenNamed, WaitForChild and EndChildren rest on Children, which takes a new snapshot of the
 * system's processes at each call, so no process list is kept between calls.
 */
#include "tests/win32/WineHelpers.h"

#include <tlhelp32.h>
#include <windows.h>

#include <cwctype>

#include "platform/win32/WideText.h"

namespace fettafile::testing {

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::vector<DWORD> Children(const std::string& exeName) {
    std::vector<DWORD> ids;
    const std::wstring wanted = Lower(Widen(exeName));
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        // Matches direct children only, not the processes they start. The name compared is the
        // bare file name, without its folder.
        if (entry.th32ParentProcessID == ::GetCurrentProcessId() &&
            Lower(entry.szExeFile) == wanted) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    ::CloseHandle(snapshot);
    return ids;
}

}  // namespace

int Reg(const std::vector<std::string>& args) {
    std::wstring command = L"reg.exe";
    // The quotes keep an argument with spaces in one piece.
    for (const std::string& arg : args)
        command += L" \"" + Widen(arg) + L"\"";
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring program = std::wstring(system) + L"\\reg.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer; the full
    // program path avoids a search for reg.exe.
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    ::WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

int ChildrenNamed(const std::string& exeName) {
    return static_cast<int>(Children(exeName).size());
}

bool WaitForChild(const std::string& exeName, int milliseconds) {
    // Looks first and sleeps after: 100 gives looks at about 0, 50 and 100 ms, and 0 gives one
    // look.
    for (int waited = 0; waited <= milliseconds; waited += 50) {
        if (ChildrenNamed(exeName) > 0)
            return true;
        ::Sleep(50);
    }
    return false;
}

void EndChildren(const std::string& exeName) {
    for (DWORD id : Children(exeName)) {
        // SYNCHRONIZE is needed for the wait. Termination finishes after the call returns, so
        // without the wait a following ChildrenNamed could still count the child.
        if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            ::TerminateProcess(process, 0);
            ::WaitForSingleObject(process, 5000);
            ::CloseHandle(process);
        }
    }
}

bool PathExists(const std::string& path) {
    std::wstring system;
    return SystemPath(path, &system).ok() &&
           ::GetFileAttributesW(system.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace fettafile::testing
