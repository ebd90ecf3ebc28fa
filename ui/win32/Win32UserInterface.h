#pragma once

#include "platform/win32/WinApi.h"

#include <chrono>
#include <optional>
#include <string>

#include "platform/UserInterface.h"
#include "ui/CaptionThrottle.h"

namespace fettafile {

// The user-interface port on the Windows window library: the system's own
// message boxes (MessageBoxW with the program's styles as they stand, so the
// system draws them in its language) and the main window's caption.
//
// Captions are throttled (CaptionThrottle); the one still waiting goes on
// screen before any message box and when the window calls FlushCaption at
// the end of a command. Refresh keeps the program answering the system
// while a split or a join holds its one thread: it hands on paint, posted,
// sent and timer messages, never input, which stays queued until the
// command has returned.
class Win32UserInterface : public UserInterface {
public:
    Win32UserInterface();

    // The window whose caption SetCaption changes; message boxes open over
    // the program's active window, or over this one.
    void SetWindow(HWND window) { window_ = window; }
    HWND Window() const { return window_; }
    // 0 shows every caption.
    void SetCaptionInterval(CaptionThrottle::Clock::duration interval) {
        throttle_.SetInterval(interval);
    }
    // The least time between two hand-overs of messages in Refresh; 0 hands
    // them over at every Refresh.
    void SetMessageInterval(std::chrono::steady_clock::duration interval) {
        messageInterval_ = interval;
    }
    static constexpr std::chrono::milliseconds kDefaultMessageInterval{20};

    MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                        const std::optional<std::string>& title = std::nullopt) override;
    void SetCaption(const std::string& text) override;
    void Refresh() override;

    // Puts the caption still waiting on screen.
    void FlushCaption();

    // Hands on the messages waiting for this thread that are not input.
    // False when a WM_QUIT came by (it is posted again for the main loop).
    static bool DispatchNonInputMessages();

private:
    void ShowCaption(const std::string& text);

    HWND window_ = nullptr;
    CaptionThrottle throttle_;
    bool repaintDue_ = false;
    std::chrono::steady_clock::duration messageInterval_ = kDefaultMessageInterval;
    std::optional<std::chrono::steady_clock::time_point> lastHandOver_;
};

}  // namespace fettafile
