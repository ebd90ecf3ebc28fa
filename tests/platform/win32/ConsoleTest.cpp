#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Console.h"
#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

using testing::ReadFile;
using testing::TempDir;

const std::string kItalian = "Città: è già più giù «sì»";

// The text of the console's first line, its trailing spaces left out.
std::wstring ConsoleLine(HANDLE console, SHORT row) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_TRUE(::GetConsoleScreenBufferInfo(console, &info));
    std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(console, line.data(), static_cast<DWORD>(line.size()),
                                  COORD{0, row}, &read);
    line.resize(read);
    while (!line.empty() && line.back() == L' ')
        line.pop_back();
    return line;
}

// On a console the Italian texts show as they are, whatever its code page,
// and the progress line's "erase the line" leaves only the new text.
TEST(ConsoleTest, ItalianTextsAndTheProgressLineOnAConsole) {
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    ::SetConsoleOutputCP(850);  // a code page without "«" and "»" as UTF-8 bytes
    // Standard error as a console program gets it: a handle that reads and
    // writes.
    HANDLE handle =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    HANDLE duplicate = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &duplicate,
                                  0, FALSE, DUPLICATE_SAME_ACCESS));
    std::FILE* console =
        _fdopen(_open_osfhandle(reinterpret_cast<std::intptr_t>(duplicate), _O_WRONLY), "wb");
    ASSERT_NE(console, nullptr);
    COORD home{0, 0};
    DWORD written = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(handle, &info);
    ::FillConsoleOutputCharacterW(handle, L' ', static_cast<DWORD>(info.dwSize.X) * 3, home,
                                  &written);
    ::SetConsoleCursorPosition(handle, home);

    EXPECT_TRUE(IsTerminal(console));
    WriteText(console, kItalian + "\n");
    WriteText(console, "\r\033[K 10%  1,0 MiB di 10,0 MiB");
    WriteText(console, "\r\033[K 20%");
    EXPECT_EQ(ConsoleLine(handle, 0),
              L"Citt\u00E0: \u00E8 gi\u00E0 pi\u00F9 gi\u00F9 \u00ABs\u00EC\u00BB");
    EXPECT_EQ(ConsoleLine(handle, 1), L" 20%");
    std::fclose(console);
    ::CloseHandle(handle);
    ::FreeConsole();
}

// Redirected to a file, the same bytes as on every other system: UTF-8 and
// "\n" line ends.
TEST(ConsoleTest, UTF8BytesWhenRedirected) {
    TempDir dir;
    std::FILE* file =
        _wfopen((std::wstring(dir.path().begin(), dir.path().end()) + L"\\err").c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(IsTerminal(file));
    WriteText(file, kItalian + "\n");
    std::fclose(file);
    EXPECT_EQ(ReadFile(dir / "err"), kItalian + "\n");
}

}  // namespace
}  // namespace fettafile
