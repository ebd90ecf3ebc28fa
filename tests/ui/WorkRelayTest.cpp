// The hand-over of a work's captions and progress to the window's thread:
// in order, the newest of a burst, at most one caption on screen per
// interval, the first of a burst at once and the last before the window's
// question or the end.
#include "ui/WorkRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/RecordingUserInterface.h"

namespace fettafile::testing {
namespace {

using namespace std::chrono_literals;
using Clock = CaptionThrottle::Clock;
constexpr std::chrono::milliseconds kInterval = CaptionThrottle::kDefaultInterval;

// A window whose posted tasks run when the test says, and whose timers fire
// as the test moves its clock on. The work's thread may post.
class ManualWindow : public WindowThread {
public:
    void Post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        posted.push_back(std::move(task));
    }
    void PostAfter(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays.push_back(delay);
        timers.push_back({now + delay, std::move(task)});
    }
    bool HasPosted() {
        std::lock_guard lock(mutex_);
        return !posted.empty();
    }
    void RunPosted() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (posted.empty())
                    return;
                task = std::move(posted.front());
                posted.pop_front();
            }
            task();
        }
    }
    // Fires the timers set so far, whatever their time.
    void FireTimers() {
        auto due = std::exchange(timers, {});
        for (auto& timer : due)
            timer.task();
    }
    // Moves the clock on a millisecond at a time, firing the timers due.
    void Advance(Clock::duration time) {
        for (const Clock::time_point end = now + time; now < end;) {
            now += 1ms;
            std::vector<Timer> due;
            std::erase_if(timers, [&](Timer& timer) {
                if (timer.due > now)
                    return false;
                due.push_back(std::move(timer));
                return true;
            });
            for (Timer& timer : due)
                timer.task();
        }
    }

    struct Timer {
        Clock::time_point due;
        std::function<void()> task;
    };
    Clock::time_point now = Clock::time_point{} + 1h;
    std::deque<std::function<void()>> posted;
    std::vector<Timer> timers;
    std::vector<std::chrono::milliseconds> delays;

private:
    std::mutex mutex_;
};

// Records the progress, and when each caption reached the screen.
class ProgressRecorder : public RecordingUserInterface {
public:
    explicit ProgressRecorder(const Clock::time_point& now) : now_(now) {}
    void Progress(std::int64_t done, std::int64_t total) override {
        progress.emplace_back(done, total);
    }
    void SetCaption(const std::string& text) override {
        shownAt.push_back(now_);
        RecordingUserInterface::SetCaption(text);
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::vector<Clock::time_point> shownAt;

private:
    const Clock::time_point& now_;
};

class WorkRelayTest : public ::testing::Test {
protected:
    ManualWindow window;
    ProgressRecorder user{window.now};
    WorkRelay relay{window, user, {}, [this] { return window.now; }};
};

TEST_F(WorkRelayTest, CaptionsAndProgressGoAcrossAtAPaceWhileTheyKeepComing) {
    // The first goes across at once, the newest of what came before it ran.
    relay.SetCaption("a");
    relay.Progress(1, 10);
    relay.SetCaption("b");
    EXPECT_EQ(window.posted.size(), 1u);
    window.RunPosted();
    EXPECT_EQ(user.captions, (std::vector<std::string>{"b"}));
    EXPECT_EQ(user.progress.size(), 1u);
    ASSERT_EQ(window.timers.size(), 1u);
    EXPECT_EQ(window.delays.back(), kInterval);

    // What comes within the pace waits for it: no task is posted meanwhile.
    relay.SetCaption("c");
    relay.Progress(5, 10);
    relay.SetCaption("d");
    EXPECT_TRUE(window.posted.empty());
    EXPECT_EQ(user.captions, (std::vector<std::string>{"b"}));
    window.Advance(kInterval);
    EXPECT_EQ(user.captions, (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(user.progress.back(), (std::pair<std::int64_t, std::int64_t>{5, 10}));
    ASSERT_EQ(window.timers.size(), 1u);

    // A pace with nothing come ends the pacing: the next caption goes at once.
    window.Advance(kInterval);
    EXPECT_TRUE(window.timers.empty());
    EXPECT_EQ(user.captions.size(), 2u);
    relay.SetCaption("e");
    EXPECT_EQ(window.posted.size(), 1u);
    window.RunPosted();
    EXPECT_EQ(user.captions, (std::vector<std::string>{"b", "d", "e"}));
}

// The end of the work runs once its last caption and progress are on the
// window, even while they wait for the pace.
TEST_F(WorkRelayTest, TheEndComesAfterWhatIsStillOnItsWay) {
    relay.SetCaption("Splitta file : 0 (0 Kb)");
    window.RunPosted();
    relay.SetCaption("Splitta file : 3 (410 Kb)");
    relay.Progress(10, 10);
    std::vector<std::string> captionsAtEnd;
    std::size_t progressAtEnd = 0;
    relay.PostAfterNotes([&] {
        captionsAtEnd = user.captions;
        progressAtEnd = user.progress.size();
    });
    window.RunPosted();
    EXPECT_EQ(captionsAtEnd,
              (std::vector<std::string>{"Splitta file : 0 (0 Kb)", "Splitta file : 3 (410 Kb)"}));
    EXPECT_EQ(progressAtEnd, 1u);
    // The pace that was running finds nothing left.
    window.FireTimers();
    EXPECT_EQ(user.captions.size(), 2u);
}

// Captions of a burst that one delivery takes are shown in order with what
// came between them (a file started, the end), only captions in a row
// giving way to the newest.
TEST_F(WorkRelayTest, OnlyCaptionsInARowGiveWayToTheNewest) {
    relay.SetCaptionInterval(Clock::duration::zero());  // every caption handed over
    relay.SetCaption("uno");
    relay.SetCaption("due");
    relay.Writing("foto.001", false);
    relay.SetCaption("tre");
    window.RunPosted();
    EXPECT_EQ(user.captions, (std::vector<std::string>{"due", "tre"}));
    EXPECT_EQ(user.writing, (std::vector<std::string>{"foto.001"}));
}

// A caption every millisecond for a second, as a fast copy hands them over:
// the first at once, then, each time an interval has passed since the last
// one shown, the newest handed over (on the window's timer, with nothing
// else to push it out), and the last at the end.
TEST_F(WorkRelayTest, ABurstShowsTheNewestCaptionOncePerIntervalAndTheLastAtTheEnd) {
    const Clock::time_point start = window.now;
    for (int ms = 0; ms < 1000; ++ms) {
        relay.SetCaption(std::to_string(ms));
        window.RunPosted();
        window.Advance(1ms);
    }
    const std::size_t inTheSecond = user.captions.size();
    EXPECT_LE(inTheSecond, 31u);  // no more than about thirty a second
    EXPECT_GE(inTheSecond, 29u);  // held back ones do not wait for the end
    relay.PostAfterNotes([] {});
    window.RunPosted();

    ASSERT_EQ(user.captions.size(), inTheSecond + 1);
    EXPECT_EQ(user.captions.front(), "0");
    EXPECT_EQ(user.captions.back(), "999");
    for (std::size_t i = 1; i + 1 < user.captions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(user.shownAt[i] - user.shownAt[i - 1], kInterval);
        // The newest handed over when it went on screen.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(user.shownAt[i] - start);
        EXPECT_EQ(user.captions[i], std::to_string(elapsed.count() - 1));
    }
    EXPECT_EQ(user.refreshes, static_cast<int>(user.captions.size()));
}

// A caption held back goes on screen once its interval has passed, on the
// window's timer, and the burst goes on after it: the next caption waits
// its interval too.
TEST_F(WorkRelayTest, AHeldBackCaptionShowsOnceItsIntervalHasPassed) {
    relay.SetCaptionInterval(300ms);
    relay.SetCaption("uno");
    window.RunPosted();
    ASSERT_EQ(window.delays, (std::vector<std::chrono::milliseconds>{300ms}));
    window.Advance(10ms);
    relay.SetCaption("due");
    window.Advance(289ms);
    EXPECT_EQ(user.captions, (std::vector<std::string>{"uno"}));
    window.Advance(1ms);
    EXPECT_EQ(user.captions, (std::vector<std::string>{"uno", "due"}));

    window.Advance(1ms);
    relay.SetCaption("tre");
    window.RunPosted();
    window.Advance(298ms);
    EXPECT_EQ(user.captions, (std::vector<std::string>{"uno", "due"}));
    window.Advance(1ms);
    EXPECT_EQ(user.captions, (std::vector<std::string>{"uno", "due", "tre"}));
    // With nothing more come, the timer stops.
    window.Advance(1s);
    EXPECT_TRUE(window.timers.empty());
    EXPECT_EQ(user.captions.size(), 3u);

    // Captions that one hand-over takes, a file started between them: the
    // first goes on screen, the newest when its interval has passed.
    relay.SetCaption("quattro");
    relay.Writing("foto.002", false);
    relay.SetCaption("cinque");
    window.RunPosted();
    EXPECT_EQ(user.captions.back(), "quattro");
    EXPECT_EQ(window.delays.back(), 300ms);
    window.Advance(299ms);
    EXPECT_EQ(user.captions.back(), "quattro");
    window.Advance(1ms);
    EXPECT_EQ(user.captions, (std::vector<std::string>{"uno", "due", "tre", "quattro", "cinque"}));
}

// The caption held back is on screen when the window asks its own question
// and when the work ends; the question ends the burst, and the caption after
// it goes on screen at once.
TEST_F(WorkRelayTest, TheLastCaptionIsOnScreenBeforeAQuestionAndTheNextShowsAtOnce) {
    relay.SetCaptionInterval(1h);
    std::vector<std::string> captionsAtBox;
    user.whileShown = [&](const Box&) { captionsAtBox.push_back(user.captions.back()); };
    auto ask = [&] {
        relay.ShowCaptions();
        user.MessageBox("Interrompo l'operazione?", MbStyle::YesNo);
    };

    relay.SetCaption("primo");
    window.RunPosted();
    for (int i = 0; i < 1000; ++i) {
        relay.SetCaption("passo " + std::to_string(i));
        window.RunPosted();
        window.Advance(1ms);
    }
    relay.SetCaption("passo finale");
    window.RunPosted();
    EXPECT_EQ(user.captions, (std::vector<std::string>{"primo"}));
    ask();

    relay.SetCaption("quattro");
    window.RunPosted();
    relay.SetCaption("cinque");
    window.RunPosted();
    relay.SetCaption("Terminato");
    std::vector<std::string> captionsAtEnd;
    relay.PostAfterNotes([&] { captionsAtEnd = user.captions; });
    window.RunPosted();
    EXPECT_EQ(captionsAtBox, (std::vector<std::string>{"passo finale"}));
    EXPECT_EQ(captionsAtEnd,
              (std::vector<std::string>{"primo", "passo finale", "quattro", "Terminato"}));
}

// The end of the work may take the relay away and then run an event loop
// (its outcome boxes), where the relay's pacing timer fires: the timer finds
// the relay gone and does nothing. An end that comes once the window has
// gone with the relay does not run.
TEST_F(WorkRelayTest, TheEndMayTakeTheRelayAwayAndItsTimersFindItGone) {
    auto owned = std::make_unique<WorkRelay>(window, user, WorkRelay::ProgressHook{},
                                             [this] { return window.now; });
    owned->SetCaption("primo");
    window.RunPosted();
    owned->SetCaption("secondo");
    window.RunPosted();
    ASSERT_FALSE(window.timers.empty());  // the pace under way
    bool ended = false;
    owned->PostAfterNotes([&] {
        ended = true;
        owned.reset();
        window.FireTimers();
    });
    window.RunPosted();
    EXPECT_TRUE(ended);
    EXPECT_EQ(user.captions, (std::vector<std::string>{"primo", "secondo"}));

    auto gone = std::make_unique<WorkRelay>(window, user);
    bool endRan = false;
    gone->PostAfterNotes([&] { endRan = true; });
    gone.reset();
    window.RunPosted();
    EXPECT_FALSE(endRan);
}

// The work waits at a stop point while the window holds it (its stop
// question on screen), and hears the answer there: go on, or stop. The
// window going away stops it too.
TEST_F(WorkRelayTest, AStopPointHoldsTheWorkUntilTheWindowAnswers) {
    struct {
        const char* name;
        std::function<void(WorkRelay&)> answer;
        bool stops;
    } cases[] = {
        {"No", [](WorkRelay& r) { r.Release(); }, false},
        {"Sì",
         [](WorkRelay& r) {
             r.Stop();
             r.Release();
         },
         true},
        {"window gone", [](WorkRelay& r) { r.Abandon(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualWindow window;
        ProgressRecorder user{window.now};
        WorkRelay relay{window, user};
        relay.Hold();
        std::atomic<bool> passed{false};
        bool stop = false;
        std::thread work([&] {
            stop = relay.StopRequested();
            passed = true;
        });
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(passed);
        c.answer(relay);
        work.join();
        EXPECT_EQ(stop, c.stops);
    }
}

}  // namespace
}  // namespace fettafile::testing
