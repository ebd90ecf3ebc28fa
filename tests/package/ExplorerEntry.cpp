// Runs one of Explorer's entries for a file the way Explorer runs it, then
// reads the window that opened:
//
//   explorer-entry.exe verb KEY FILE   the command of the class key KEY\command
//                                      (a verb of the context menu), its %1 and
//                                      %L replaced by FILE
//   explorer-entry.exe send-to LINK FILE  the shortcut LINK of "Invia a": its
//                                      target with its arguments and FILE
//
// It prints "comando: " and the command line it started, then waits up to
// 30 s for the main window of the program it started and prints "titolo: "
// and the window's title, "campo: " and the text of its file-name field,
// UTF-8, each on a line of its own; then it ends that program. Exits 1 with
// an Italian message on standard error when the entry is missing or the
// window does not come.
#include <cstdio>
#include <string>

// First: the Windows headers through the program's own, which takes their
// macros away.
#include "ui/win32/Form1.h"

#include <objbase.h>
#include <shlobj.h>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

int Fail(const std::wstring& message) {
    std::fprintf(stderr, "%s\n", Utf8(message).c_str());
    return 1;
}

// The default value of KEY\command among the classes as Explorer sees
// them: the user's (HKCU\Software\Classes) over the machine's
// (HKLM\Software\Classes), as HKEY_CLASSES_ROOT merges them on Windows
// (Wine's HKEY_CLASSES_ROOT holds only the machine's).
bool VerbCommand(const std::wstring& key, std::wstring& command) {
    const std::wstring path = L"Software\\Classes\\" + key + L"\\command";
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        DWORD size = 0;
        if (RegGetValueW(root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS) {
            continue;
        }
        std::wstring value(size / sizeof(wchar_t), L'\0');
        if (RegGetValueW(root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value.data(),
                         &size) == ERROR_SUCCESS) {
            value.resize(wcslen(value.c_str()));
            command = value;
            return true;
        }
    }
    return false;
}

// %1 and %L stand for the file; %% for a percent sign.
std::wstring Expand(const std::wstring& command, const std::wstring& file) {
    std::wstring out;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] == L'%' && i + 1 < command.size()) {
            const wchar_t next = command[i + 1];
            if (next == L'1' || next == L'L' || next == L'l') {
                out += file;
                ++i;
                continue;
            }
            if (next == L'%') {
                out += L'%';
                ++i;
                continue;
            }
        }
        out += command[i];
    }
    return out;
}

// The command line Explorer starts when a file is sent to LINK: the
// shortcut's target and arguments, then the file, quoted.
bool SendToCommand(const std::wstring& link, const std::wstring& file, std::wstring& command) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return false;
    }
    IShellLinkW* shell_link = nullptr;
    IPersistFile* persist = nullptr;
    bool found = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shell_link))) &&
        SUCCEEDED(
            shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(link.c_str(), STGM_READ))) {
        wchar_t target[MAX_PATH] = {};
        wchar_t arguments[INFOTIPSIZE] = {};
        if (SUCCEEDED(shell_link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
            SUCCEEDED(shell_link->GetArguments(arguments, INFOTIPSIZE)) && target[0] != L'\0') {
            command = L"\"" + std::wstring(target) + L"\" ";
            if (arguments[0] != L'\0') {
                command += std::wstring(arguments) + L" ";
            }
            command += L"\"" + file + L"\"";
            found = true;
        }
    }
    if (persist != nullptr) {
        persist->Release();
    }
    if (shell_link != nullptr) {
        shell_link->Release();
    }
    CoUninitialize();
    return found;
}

struct Search {
    DWORD process;
    HWND window;
};

BOOL CALLBACK FindMain(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (process == search->process && std::wstring(name) == fettafile::win32::kForm1Class &&
        IsWindowVisible(window)) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindField(HWND window, LPARAM data) {
    if (GetDlgCtrlID(window) == fettafile::win32::Form1Id::Text1) {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

// A window's text, asked of the window itself: GetWindowText gives only the
// text a control of another program was made with.
std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied)) {
        return {};
    }
    text.resize(copied);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        return Fail(L"uso: explorer-entry.exe verb CHIAVE FILE | send-to COLLEGAMENTO FILE");
    }
    const std::wstring how = argv[1];
    std::wstring command;
    if (how == L"verb") {
        if (!VerbCommand(argv[2], command)) {
            return Fail(L"nel registro manca il comando di " + std::wstring(argv[2]));
        }
        command = Expand(command, argv[3]);
    } else if (how == L"send-to") {
        if (!SendToCommand(argv[2], argv[3], command)) {
            return Fail(L"il collegamento non si legge: " + std::wstring(argv[2]));
        }
    } else {
        return Fail(L"modo sconosciuto: " + how);
    }
    std::printf("comando: %s\n", Utf8(command).c_str());
    std::fflush(stdout);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return Fail(L"il comando non parte, errore " + std::to_wstring(GetLastError()));
    }
    Search search{started.dwProcessId, nullptr};
    for (int tries = 0; tries < 300 && search.window == nullptr; ++tries) {
        if (WaitForSingleObject(started.hProcess, 100) == WAIT_OBJECT_0) {
            break;
        }
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&search));
    }
    int status = 0;
    if (search.window == nullptr) {
        status = Fail(L"la finestra principale non è comparsa");
    } else {
        // The field may sit inside a frame; the window fills it once shown,
        // so its text is read again for up to 5 s while it is empty.
        HWND field = nullptr;
        EnumChildWindows(search.window, FindField, reinterpret_cast<LPARAM>(&field));
        std::wstring text;
        for (int tries = 0; field != nullptr && tries < 50; ++tries) {
            text = TextOf(field);
            if (!text.empty()) {
                break;
            }
            Sleep(100);
        }
        std::printf("titolo: %s\ncampo: %s\n", Utf8(TextOf(search.window)).c_str(),
                    Utf8(text).c_str());
    }
    TerminateProcess(started.hProcess, 0);
    WaitForSingleObject(started.hProcess, 10000);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return status;
}
