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

// The user-interface port on Qt Widgets: real modal message boxes with Italian buttons, and
// the main window's caption. Captions are throttled (CaptionThrottle): the
// newest goes on screen at most once per interval, and the one still waiting
// is shown before any message box and as soon as the event loop runs again,
// that is when the command that set it has returned.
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
    // The least time between two hand-overs of the window system's events in
    // Refresh; 0 hands them over at every Refresh.
    void SetEventInterval(std::chrono::steady_clock::duration interval) {
        eventInterval_ = interval;
    }

    static constexpr std::chrono::milliseconds kDefaultEventInterval{20};

    MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                        const std::optional<std::string>& title = std::nullopt) override;
    void SetCaption(const std::string& text) override;
    void Refresh() override;

    // Puts the caption still waiting on screen.
    void FlushCaption();

private:
    void ShowCaption(const std::string& text);
    void HandPendingEvents();

    QPointer<QWidget> window_;
    CaptionThrottle throttle_;
    QTimer flushTimer_;
    bool repaintDue_ = false;
    std::chrono::steady_clock::duration eventInterval_ = kDefaultEventInterval;
    std::optional<std::chrono::steady_clock::time_point> lastEvents_;
};

}  // namespace fettafile
