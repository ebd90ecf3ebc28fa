#include <windows.h>
// After windows.h, which it builds on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/Console.h"
#include "platform/win32/WideText.h"

namespace fettafile {

namespace {

// The console takes the escape sequences of the progress line ("\033[K",
// erase to the end of the line) once asked to; an older one does not.
bool escapesOn = false;

HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// "\033[K" as spaces to the end of the console's line, for a console that
// does not know it.
std::wstring WithoutEscapes(HANDLE console, std::wstring text) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const int width = ::GetConsoleScreenBufferInfo(console, &info) ? info.dwSize.X : 80;
    const std::wstring erase = L"\033[K";
    for (std::size_t at = text.find(erase); at != std::wstring::npos; at = text.find(erase, at)) {
        // The escape follows a "\r": the line is blanked from its start.
        text.replace(at, erase.size(),
                     std::wstring(static_cast<std::size_t>(width - 1), L' ') + L"\r");
        at += static_cast<std::size_t>(width);
    }
    return text;
}

}  // namespace

void PrepareStandardStreams() {
    // The texts go out as on every other system: UTF-8 bytes, "\n" for a
    // line end, never turned into "\r\n".
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    HANDLE err = HandleOf(stderr);
    DWORD mode = 0;
    if (IsConsole(err) && ::GetConsoleMode(err, &mode)) {
        escapesOn = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
                    ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

bool IsTerminal(std::FILE* stream) {
    return IsConsole(HandleOf(stream));
}

void WriteText(std::FILE* stream, std::string_view text) {
    HANDLE handle = HandleOf(stream);
    if (!IsConsole(handle)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
        return;
    }
    std::fflush(stream);
    std::wstring wide = Widen(text);
    if (!escapesOn)
        wide = WithoutEscapes(handle, std::move(wide));
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!::WriteConsoleW(handle, wide.data() + done, want, &written, nullptr) || written == 0)
            break;
        done += written;
    }
}

std::FILE* OpenTerminal() {
    return nullptr;
}

void WriteAround(std::FILE* stream, std::string_view text) {
    WriteText(stream, text);
}

std::vector<std::string> Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    if (!wide)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (int i = 1; i < count; ++i)
        args.push_back(Narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

struct InterruptWatch::State {
    std::function<bool()> onInterrupt;
};

namespace {

// What the live watch runs on Ctrl-C.
std::function<bool()>* watching = nullptr;

// Runs on a thread the system starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || watching == nullptr)
        return FALSE;
    if ((*watching)())
        ExitProcess(kInterruptedStatus);
    // Handled: the program goes on, and stops by itself.
    return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<bool()> onInterrupt) : state_(new State) {
    state_->onInterrupt = std::move(onInterrupt);
    watching = &state_->onInterrupt;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    watching = nullptr;
}

}  // namespace fettafile
