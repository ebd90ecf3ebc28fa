/*
 * Drives real Win32 windows for the tests: it reads and answers modal boxes, pumps messages,
 * checks where controls stand and saves pictures of windows. A modal box holds up the thread that
 * opened it, so BoxAnswerer runs Watch on a second thread, which finds boxes with OpenDialogs,
 * reads them with ReadBox and hands them to answer_. The test reads what was met through Seen, and
 * mutex_ guards the list the two threads share. PumpMessages and PumpMessagesUntil serve the queue
 * of the calling thread, so they belong on the thread that owns the windows.
 */
#include "tests/ui/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/win32/WideText.h"
#include "ui/win32/Application.h"

namespace fettafile::testing {
namespace {

// The identifiers the system gives a message box's prompt and icon.
constexpr int kBoxText = 0xFFFF;
constexpr int kBoxIcon = 0x0440;

BOOL CALLBACK CollectDialog(HWND window, LPARAM list) {
    // Room for "#32770" and its terminator; a longer class name is cut to 15 characters and still
    // cannot match.
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (wcscmp(name, L"#32770") == 0 && IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    // TRUE keeps EnumWindows going; FALSE would end the search at this window.
    return TRUE;
}

std::wstring WideTextOf(HWND window) {
    // One place more than the length, for the terminator GetWindowTextW writes. The string is then
    // cut to the count really copied: "OK" takes a buffer of 3 and ends with size 2, and a window
    // without text gives an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

SeenBox ReadBox(HWND box) {
    SeenBox seen;
    seen.title = WideTextOf(box);
    if (HWND text = GetDlgItem(box, kBoxText))
        seen.text = WideTextOf(text);
    seen.ok = GetDlgItem(box, IDOK) != nullptr;
    seen.yes = GetDlgItem(box, IDYES) != nullptr;
    seen.no = GetDlgItem(box, IDNO) != nullptr;
    // The icon counts only when its control exists, is visible and holds an icon handle, so an
    // empty or hidden control reads as no icon.
    HWND icon = GetDlgItem(box, kBoxIcon);
    seen.icon =
        icon != nullptr && IsWindowVisible(icon) && SendMessageW(icon, STM_GETICON, 0, 0) != 0;
    // The default button is the one drawn as the default.
    for (int id : {IDOK, IDYES, IDNO, IDCANCEL}) {
        HWND button = GetDlgItem(box, id);
        // The button type is a number in the low style bits, not a flag of its own, so it is
        // masked out before the comparison. With no such button defaultButton stays 0.
        if (button != nullptr &&
            (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            seen.defaultButton = id;
    }
    return seen;
}

// EnumWindows visits the top-level windows of every process on the desktop, so dialogs of other
// programs are dropped by process id before anyone presses a button in them.
std::vector<HWND> OpenDialogs() {
    std::vector<HWND> dialogs;
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    std::vector<HWND> ours;
    for (HWND dialog : dialogs) {
        DWORD process = 0;
        GetWindowThreadProcessId(dialog, &process);
        if (process == GetCurrentProcessId())
            ours.push_back(dialog);
    }
    return ours;
}

BoxAnswerer::BoxAnswerer(Answer answer) : answer_(std::move(answer)) {
    // Started in the body, when all members are built, because Watch uses them at once.
    thread_ = std::thread([this] { Watch(); });
}

BoxAnswerer::BoxAnswerer(std::deque<int> buttons) : buttons_(std::move(buttons)) {
    // Runs on the answering thread. Given {IDNO}, the first box gets IDNO; the next gets IDYES if
    // it has a Yes button, otherwise IDOK.
    answer_ = [this](HWND dialog, const SeenBox& seen) {
        int button = seen.yes ? IDYES : IDOK;
        {
            std::lock_guard lock(mutex_);
            if (!buttons_.empty()) {
                button = buttons_.front();
                buttons_.pop_front();
            }
        }
        PressButton(dialog, button);
    };
    thread_ = std::thread([this] { Watch(); });
}

BoxAnswerer::~BoxAnswerer() {
    // The flag must be set before the join, or Watch would never return. Watch looks at it between
    // rounds, so this waits for the current round to end, a running answer included.
    stop_ = true;
    thread_.join();
}

std::vector<SeenBox> BoxAnswerer::Seen() {
    // The copy is made under the lock, so the caller can walk it while Watch goes on adding boxes.
    std::lock_guard lock(mutex_);
    return seen_;
}

// Polls about every 10 ms. A box stays open for a while after its button is pressed, so answered_
// remembers its handle and keeps later rounds from answering it twice. That list needs no lock, as
// this thread alone uses it.
void BoxAnswerer::Watch() {
    while (!stop_) {
        for (HWND dialog : OpenDialogs()) {
            bool known = false;
            for (HWND answered : answered_)
                known = known || answered == dialog;
            if (known)
                continue;
            answered_.push_back(dialog);
            // Let the box finish drawing and take the focus first.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const SeenBox seen = ReadBox(dialog);
            {
                // Recorded before the answer runs, so a test that resumes when the answer closes
                // the box already finds it in Seen. The lock is released first, since answer_ may
                // take mutex_ itself.
                std::lock_guard lock(mutex_);
                seen_.push_back(seen);
            }
            answer_(dialog, seen);
        }
        // A handle can be reused once its box has gone.
        std::vector<HWND> still;
        for (HWND answered : answered_)
            if (IsWindow(answered))
                still.push_back(answered);
        answered_.swap(still);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Posted, not sent: the call returns at once. A send would wait for the handler, and if that
// opened another modal box the answering thread would be stuck and could not answer it.
void PressButton(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PumpMessages(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    // The body runs before the clock is looked at, so a time of 0 still empties the queue once,
    // without sleeping.
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            win32::Application::Dispatch(msg);
        if (time.count() > 0)
            Sleep(5);
    } while (std::chrono::steady_clock::now() < end);
}

bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a time of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Wakes for a message of any kind, or every few milliseconds to look.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        // Empties the whole queue, because the wait above wakes for newly arrived messages and not
        // for those an earlier look left behind.
        PumpMessages();
    }
    return true;
}

std::string TextOf(HWND window) {
    return Narrow(WideTextOf(window));
}

RECT PlaceInParent(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    // Converts the rectangle's two corners from screen coordinates. With the parent's client area
    // starting at 100, 200 on screen, a corner at 110, 220 becomes 10, 20.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void ExpectPlace(HWND control, const std::string& name, const PixelRect& place) {
    const RECT r = PlaceInParent(control);
    // Printed before the checks, the wanted place first and the measured one after it, so the log
    // has both even when the test passes.
    std::cout << name << " | " << place.left << ", " << place.top << ", " << place.width << " x "
              << place.height << " | " << r.left << ", " << r.top << ", " << r.right - r.left
              << " x " << r.bottom - r.top << "\n";
    EXPECT_EQ(r.left, place.left) << name;
    EXPECT_EQ(r.top, place.top) << name;
    EXPECT_EQ(r.right - r.left, place.width) << name;
    EXPECT_EQ(r.bottom - r.top, place.height) << name;
}

bool SaveWindowPicture(HWND window, const std::string& path) {
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // The pixels come from the screen, not from the window, so whatever covers the window ends up
    // in the picture.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != 0;
        // The bitmap has to leave the memory context before it is deleted further down.
        SelectObject(memory, old);
        // GDI may hold drawing calls back in a batch; the copy must be finished before bits is
        // read directly.
        GdiFlush();
    }
    bool written = false;
    if (copied) {
        // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15
        // + 3) & ~3 = 16.
        const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
        const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;  // "BM"
        // A 24-bit image has no colour table, so the pixels follow the two headers directly.
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = file.bfOffBits + imageBytes;
        std::ofstream out(std::filesystem::path(Widen(path)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
        out.write(static_cast<const char*>(bits), imageBytes);
        written = static_cast<bool>(out);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return written;
}

}  // namespace fettafile::testing
