#pragma once

#include "platform/win32/WinApi.h"

#include <optional>
#include <string>

#include "platform/UserInterface.h"

namespace fettafile {

// The user-interface port on the Windows window library: the system's own
// message boxes (MessageBoxW with the program's styles as they stand, so the
// system draws them in its language) and the main window's caption.
//
// Used on the window's thread: a split or a join on a thread of its own
// reaches it through the window (WorkRelay), which thins its captions; each
// one goes on screen at once, and Refresh repaints the window once a caption
// has changed.
class Win32UserInterface : public UserInterface {
public:
    Win32UserInterface() = default;
    Win32UserInterface(const Win32UserInterface&) = delete;
    Win32UserInterface& operator=(const Win32UserInterface&) = delete;

    // The window whose caption SetCaption changes; message boxes open over
    // the program's active window, or over this one.
    void SetWindow(HWND window) { window_ = window; }
    HWND Window() const { return window_; }
    MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                        const std::optional<std::string>& title = std::nullopt) override;
    void SetCaption(const std::string& text) override;
    void Refresh() override;

private:
    HWND window_ = nullptr;
    bool repaintDue_ = false;
};

}  // namespace fettafile
