#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

#include "platform/UserInterface.h"
#include "ui/CaptionThrottle.h"

namespace fettafile {

// The user-interface port on Qt Widgets, on the window's thread: real modal
// message boxes with Italian buttons, and the main window's caption.
// Captions are throttled (CaptionThrottle): the newest goes on screen at most
// once per interval, and the one still waiting is shown before any message
// box and once its interval has passed.
class QtUserInterface : public UserInterface {
public:
    QtUserInterface();
    ~QtUserInterface() override;

    // The window whose caption SetCaption changes and whose content Refresh
    // repaints; message boxes without an active window open over it.
    void SetWindow(QWidget* window) { window_ = window; }
    // The least time between two captions on screen; 0 shows every caption.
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

    QPointer<QWidget> window_;
    CaptionThrottle throttle_;
    QTimer flushTimer_;
    bool repaintDue_ = false;
};

}  // namespace fettafile
