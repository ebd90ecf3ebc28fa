#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/WinApi.h"
#include "ui/WindowDesign.h"

namespace fettafile::testing {

// A real message box or dialog as the system drew it.
struct SeenBox {
    std::wstring title;
    std::wstring text;  // a message box's prompt
    bool ok = false;
    bool yes = false;
    bool no = false;
    bool icon = false;
    int defaultButton = 0;  // the identifier of the button Enter presses
};

// Reads a message box the system shows: its title, its prompt, which
// buttons it has, whether it shows an icon, which button is the default.
SeenBox ReadBox(HWND box);

// The dialogs (class #32770) of this process that are on screen now.
std::vector<HWND> OpenDialogs();

// Answers the real modal boxes and dialogs of the test's thread from
// another thread: each box that appears is read, then handed to answer
// (which presses a button, types a path, ...). Stops with the object.
class BoxAnswerer {
public:
    // answer runs on the answering thread for each new dialog.
    using Answer = std::function<void(HWND dialog, const SeenBox& seen)>;
    explicit BoxAnswerer(Answer answer);
    // Presses the buttons given, one a box, in order; IDOK or IDYES when
    // the list has run out.
    explicit BoxAnswerer(std::deque<int> buttons);
    ~BoxAnswerer();

    std::vector<SeenBox> Seen();

private:
    void Watch();

    Answer answer_;
    std::deque<int> buttons_;
    std::mutex mutex_;
    std::vector<SeenBox> seen_;
    std::vector<HWND> answered_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Presses a dialog's button as a click would.
void PressButton(HWND dialog, int id);

// Hands on the messages waiting for this thread, through the program's own
// dispatch (keyboard navigation included), for at least the time given.
void PumpMessages(std::chrono::milliseconds time = std::chrono::milliseconds(0));
// Hands on the messages as PumpMessages does until done() is true; false
// when it was not within the time given.
bool PumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds time = std::chrono::seconds(30));

// A window's text as UTF-8.
std::string TextOf(HWND window);
// A window's place in its parent's client area, in pixels.
RECT PlaceInParent(HWND window);

// Expects control at place (pixels) in its parent's client area, each side
// to the pixel, and prints where it stands under name.
void ExpectPlace(HWND control, const std::string& name, const PixelRect& place);

// Saves the window as it stands on screen, its frame included, as a 24-bit
// BMP file at path (the pictures of the documentation, when
// FETTAFILE_SCREENSHOTS names a folder); true when written.
bool SaveWindowPicture(HWND window, const std::string& path);

}  // namespace fettafile::testing
