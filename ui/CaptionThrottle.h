#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace fettafile {

// Puts the newest of a stream of captions on screen at most once per interval.
// The splitter and the joiner hand over a caption for every chunk they copy;
// drawing each of them would cost more than the copy itself. Every caption is
// taken in order, and the first one of a burst and the last one (through
// Flush) always reach the screen; one held back meanwhile goes on screen
// once its interval has passed (ShowPending, from a timer set to UntilDue).
class CaptionThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using ShowFunction = std::function<void(const std::string&)>;
    using NowFunction = std::function<Clock::time_point()>;

    static constexpr std::chrono::milliseconds kDefaultInterval{33};
    static_assert(kDefaultInterval >= std::chrono::milliseconds{1000} / 31,
                  "no more than about thirty captions a second");

    explicit CaptionThrottle(ShowFunction show, NowFunction now = &Clock::now);

    // 0 shows every caption.
    void SetInterval(Clock::duration interval) { interval_ = interval; }
    Clock::duration Interval() const { return interval_; }

    // Takes a caption; true when it went on screen at once.
    bool Offer(const std::string& text);
    // Shows the caption still waiting, if any, and ends the burst: the next
    // caption goes on screen at once. True when it showed one.
    bool Flush();
    // Shows the caption still waiting, if any, as one of the burst: the
    // next waits an interval again (for a timer that fires when the waiting
    // one is due). True when it showed one.
    bool ShowPending();
    // How long until the caption waiting may go on screen: what is left of
    // the interval since the last one shown.
    Clock::duration UntilDue() const;
    bool HasPending() const { return pending_; }

private:
    void Show(Clock::time_point now);

    ShowFunction show_;
    NowFunction now_;
    Clock::duration interval_ = kDefaultInterval;
    std::string text_;
    bool pending_ = false;
    bool inBurst_ = false;
    Clock::time_point lastShown_{};
};

}  // namespace fettafile
