/*
 * Does the work around the Windows tests with direct system calls: running reg.exe, finding and
 * ending child programs, and preparing files, links and folders. ChildrenNamed, WaitForChild and
 * EndChildren all rest on Children, which takes a new snapshot of the processes at each call. The
 * file helpers convert paths with SystemPath and report failure through their return value. A
 * handle from HoldWithoutSharing must go back through Release.
 */
#include "tests/platform/win32/WineHelpers.h"

#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <cwctype>

#include "platform/win32/WideText.h"

namespace fettafile::testing {

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Only direct children of this process count, so a program of the same name started elsewhere is
// neither counted nor ended. A failed snapshot looks like having no children.
std::vector<DWORD> Children(const std::string& exeName) {
    std::vector<DWORD> ids;
    const std::wstring wanted = Lower(Widen(exeName));
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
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
    // Each argument is quoted but not escaped, so it must hold no quote and not end in a
    // backslash. {"delete", key, "/f"} becomes reg.exe "delete" "key" "/f".
    for (const std::string& arg : args)
        command += L" \"" + Widen(arg) + L"\"";
    wchar_t system[MAX_PATH];
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring program = std::wstring(system) + L"\\reg.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        // Tells a program that could not be started from one that ran and returned its own code.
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
    // Looks before it sleeps, so 0 milliseconds still means one look, and 10000 means up to 201.
    for (int waited = 0; waited <= milliseconds; waited += 50) {
        if (ChildrenNamed(exeName) > 0)
            return true;
        ::Sleep(50);
    }
    return false;
}

void EndChildren(const std::string& exeName) {
    for (DWORD id : Children(exeName)) {
        // Null when the child has already ended, which needs no further work. SYNCHRONIZE is
        // required for the wait, and the wait keeps a following ChildrenNamed from counting a
        // program that is still closing.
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

std::uintptr_t HoldWithoutSharing(const std::string& path) {
    std::wstring system;
    if (!SystemPath(path, &system).ok())
        return 0;
    HANDLE handle = ::CreateFileW(system.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    // Failure becomes 0, which Release ignores, so a caller can pass the result on without
    // checking.
    return handle == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<std::uintptr_t>(handle);
}

void Release(std::uintptr_t held) {
    if (held)
        ::CloseHandle(reinterpret_cast<HANDLE>(held));
}

bool MakeHardLink(const std::string& link, const std::string& target) {
    // Here from is the new name and to the existing file, in the order CreateHardLinkW takes them.
    std::wstring from, to;
    return SystemPath(link, &from).ok() && SystemPath(target, &to).ok() &&
           ::CreateHardLinkW(from.c_str(), to.c_str(), nullptr);
}

bool MakeFolder(const std::string& path) {
    std::wstring system;
    return SystemPath(path, &system).ok() && ::CreateDirectoryW(system.c_str(), nullptr);
}

bool MakeFileNamedLikeADevice(const std::string& folder, const std::string& name) {
    std::wstring system;
    if (!SystemPath(folder, &system).ok())
        return false;
    // Only the folder goes through SystemPath, which refuses device names; the name is added
    // afterwards, so it reaches Windows as it is.
    system += L"\\" + Widen(name);
    HANDLE handle =
        ::CreateFileW(system.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const std::string bytes(40000, 'x');
    DWORD written = 0;
    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(handle);
    // A failed write leaves the count short of 40000 and so returns false too, though the file
    // then exists.
    return written == bytes.size();
}

bool RemoveNamedLikeADevice(const std::string& folder, const std::string& name) {
    std::wstring system;
    if (!SystemPath(folder, &system).ok())
        return false;
    // Joined in the same way as when the file was made, or the name would be refused before it
    // reached DeleteFileW.
    system += L"\\" + Widen(name);
    return ::DeleteFileW(system.c_str()) != 0;
}

char MissingDrive() {
    const DWORD drives = ::GetLogicalDrives();
    for (char c = 'Q'; c <= 'Y'; ++c) {
        // Bit 0 is A, so the letters tried are bits 16 to 24.
        if (!(drives & (1u << (c - 'A'))))
            return c;
    }
    return 0;
}

}  // namespace fettafile::testing
