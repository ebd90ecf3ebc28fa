/*
 * Runs a program through CreateProcessW with its standard streams redirected, waits for it and
 * returns its exit code. Windows takes one command line rather than an argument list, so Quoted
 * turns each argument into text that the child's parser splits back unchanged, while Open supplies
 * inheritable handles for the three streams. A start that fails leaves its error number in err
 * when that file could be opened.
 */
#include <windows.h>

#include <string>

#include "platform/win32/WideText.h"
#include "tests/support/RunProgram.h"

namespace fettafile::testing {

namespace {

// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled and one more backslash escapes the quote: two
        // backslashes and a quote come out as five backslashes and the quote. Before another
        // character the run stays as it was.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows, so a trailing run is doubled too; otherwise its last backslash
    // would escape that quote.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// An empty path stands for the null device. TRUE in the attributes makes the handle inheritable,
// which the child needs to use it.
HANDLE Open(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    std::wstring system = L"NUL";
    // A path the system cannot take is no place for the program's output:
    // the run fails rather than writing to the null device.
    if (!path.empty() && !SystemPath(path, &system))
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(system.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder, const std::string& out, const std::string& err) {
    const std::wstring path = Widen(program);
    std::wstring command = Quoted(path);
    for (const std::string& arg : args)
        command += L" " + Quoted(Widen(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Open({}, false);
    startup.hStdOutput = Open(out, true);
    startup.hStdError = Open(err, true);
    PROCESS_INFORMATION process{};
    const std::wstring where = Widen(folder);
    int result = -1;
    // No console: standard input is the null device, as under a service.
    if (::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                         nullptr, where.c_str(), &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        result = static_cast<int>(code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    } else if (startup.hStdError != INVALID_HANDLE_VALUE) {
        const std::string why = "CreateProcessW: error " + std::to_string(::GetLastError()) + "\n";
        DWORD written = 0;
        ::WriteFile(startup.hStdError, why.data(), static_cast<DWORD>(why.size()), &written,
                    nullptr);
    }
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
    return result;
}

}  // namespace fettafile::testing
