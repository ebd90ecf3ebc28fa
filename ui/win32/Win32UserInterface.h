#pragma once

#include "platform/win32/WinApi.h"

#include <optional>
#include <string>

#include "platform/UserInterface.h"
#include "ui/CaptionThrottle.h"

namespace fettafile {

// The user-interface port on the Windows window library: the system's own
// message boxes (MessageBoxW with the program's styles as they stand, so the
// system draws them in its language) and the main window's caption.
//
// Used on the window's thread: a split or a join on a thread of its own
// reaches it through the window (WorkRelay). Captions are throttled
// (CaptionThrottle); the one still waiting goes on screen before any message
// box, when the window calls FlushCaption at the end of a command, and at
// the latest one interval after it came; Refresh repaints the window once a
// caption has changed.
class Win32UserInterface : public UserInterface {
public:
    Win32UserInterface();
    ~Win32UserInterface() override;
    Win32UserInterface(const Win32UserInterface&) = delete;
    Win32UserInterface& operator=(const Win32UserInterface&) = delete;

    // The window whose caption SetCaption changes; message boxes open over
    // the program's active window, or over this one.
    void SetWindow(HWND window);
    HWND Window() const { return window_; }
    // 0 shows every caption.
    void SetCaptionInterval(CaptionThrottle::Clock::duration interval) {
        throttle_.SetInterval(interval);
    }
    MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                        const std::optional<std::string>& title = std::nullopt) override;
    void SetCaption(const std::string& text) override;
    void Refresh() override;

    // Puts the caption still waiting on screen.
    void FlushCaption();

private:
    void ShowCaption(const std::string& text);
    // The caption waiting goes on screen when the window's timer fires.
    void ArmFlush();
    void DisarmFlush();
    static void CALLBACK FlushLater(HWND window, UINT message, UINT_PTR id, DWORD time);

    HWND window_ = nullptr;
    CaptionThrottle throttle_;
    bool repaintDue_ = false;
    // The window whose timer flushes the waiting caption.
    HWND flushTimer_ = nullptr;
};

}  // namespace fettafile
