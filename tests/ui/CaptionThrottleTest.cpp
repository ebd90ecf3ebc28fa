#include "ui/CaptionThrottle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fettafile {
namespace {

using namespace std::chrono_literals;
using Clock = CaptionThrottle::Clock;

// A throttle on a hand-driven clock that records what reached the screen.
class CaptionThrottleTest : public ::testing::Test {
protected:
    CaptionThrottleTest()
        : throttle([this](const std::string& text) { shown.push_back(text); },
                   [this] { return now; }) {
        throttle.SetInterval(33ms);
    }

    Clock::time_point now = Clock::time_point{} + 1h;
    std::vector<std::string> shown;
    CaptionThrottle throttle;
};

TEST_F(CaptionThrottleTest, DefaultIntervalShowsAtMostThirtyCaptionsASecond) {
    int drawn = 0;
    CaptionThrottle plain([&drawn](const std::string&) { ++drawn; }, [this] { return now; });
    // A caption every millisecond for a second.
    for (int ms = 0; ms < 1000; ++ms, now += 1ms)
        plain.Offer("Splitta file : " + std::to_string(ms));
    EXPECT_LE(drawn, 31);
    EXPECT_GE(drawn, 2);
}

TEST_F(CaptionThrottleTest, BurstShowsFirstAndFlushShowsLast) {
    EXPECT_TRUE(throttle.Offer("Splitta file : 0 (0 Kb)"));
    for (int i = 1; i < 1000; ++i) {
        now += 10us;
        EXPECT_FALSE(throttle.Offer("caption " + std::to_string(i)));
    }
    EXPECT_FALSE(throttle.Offer("Terminato"));
    EXPECT_TRUE(throttle.HasPending());
    EXPECT_TRUE(throttle.Flush());
    EXPECT_FALSE(throttle.HasPending());
    EXPECT_EQ(shown, (std::vector<std::string>{"Splitta file : 0 (0 Kb)", "Terminato"}));
}

TEST_F(CaptionThrottleTest, ShowsNewestCaptionOncePerInterval) {
    // One caption every millisecond for 100 ms: the first, then the newest
    // each time 33 ms have passed since the last one shown.
    for (int ms = 0; ms <= 100; ++ms) {
        throttle.Offer(std::to_string(ms));
        now += 1ms;
    }
    throttle.Flush();
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "33", "66", "99", "100"}));
}

TEST_F(CaptionThrottleTest, FlushWithNothingWaitingShowsNothing) {
    EXPECT_FALSE(throttle.Flush());
    EXPECT_TRUE(throttle.Offer("a"));
    EXPECT_FALSE(throttle.Flush());  // "a" is on screen already
    EXPECT_EQ(shown, std::vector<std::string>{"a"});
}

TEST_F(CaptionThrottleTest, FirstCaptionAfterFlushIsShownAtOnce) {
    // A message box in the middle of a command flushes; the command's next
    // caption must not wait for the interval.
    throttle.Offer("a");
    throttle.Offer("b");
    throttle.Flush();
    EXPECT_TRUE(throttle.Offer("c"));
    EXPECT_FALSE(throttle.Offer("d"));
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "c"}));
}

// The window's timer: a caption held back goes on screen when its interval
// has passed, and the burst goes on, so that captions arriving without pause
// still reach the screen at most once per interval.
TEST_F(CaptionThrottleTest, HeldBackCaptionIsDueWhenItsIntervalHasPassed) {
    EXPECT_EQ(throttle.UntilDue(), Clock::duration::zero());  // no burst yet
    EXPECT_TRUE(throttle.Offer("a"));
    now += 10ms;
    EXPECT_FALSE(throttle.Offer("b"));
    EXPECT_EQ(throttle.UntilDue(), 23ms);
    now += 23ms;
    EXPECT_EQ(throttle.UntilDue(), Clock::duration::zero());
    EXPECT_TRUE(throttle.ShowPending());
    EXPECT_FALSE(throttle.ShowPending());  // nothing waits any more
    // Still one burst: the next caption waits a whole interval again.
    now += 1ms;
    EXPECT_FALSE(throttle.Offer("c"));
    EXPECT_EQ(throttle.UntilDue(), 32ms);
    now += 40ms;
    EXPECT_EQ(throttle.UntilDue(), Clock::duration::zero());
    EXPECT_TRUE(throttle.ShowPending());
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(CaptionThrottleTest, ZeroIntervalShowsEveryCaptionInOrder) {
    throttle.SetInterval(Clock::duration::zero());
    std::vector<std::string> offered;
    for (int i = 0; i < 50; ++i) {
        offered.push_back(std::to_string(i));
        EXPECT_TRUE(throttle.Offer(offered.back()));
    }
    EXPECT_FALSE(throttle.Flush());
    EXPECT_EQ(shown, offered);
}

TEST_F(CaptionThrottleTest, RealClockShowsFirstAndLastOfAFastBurst) {
    std::vector<std::string> real;
    CaptionThrottle fast([&](const std::string& text) { real.push_back(text); });
    fast.SetInterval(1h);
    for (int i = 0; i < 10000; ++i)
        fast.Offer(std::to_string(i));
    fast.Flush();
    EXPECT_EQ(real, (std::vector<std::string>{"0", "9999"}));
}

}  // namespace
}  // namespace fettafile
