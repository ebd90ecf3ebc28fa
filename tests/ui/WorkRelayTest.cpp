// The hand-over of a work's captions and progress to the window's thread:
// in order, the newest of a burst, and at a pace while they keep coming.
#include "ui/WorkRelay.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RecordingUserInterface.h"

namespace fettafile::testing {
namespace {

// A window whose posted tasks and timers run when the test says.
class ManualWindow : public WindowThread {
public:
    void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }
    void PostAfter(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays.push_back(delay);
        timers.push_back(std::move(task));
    }
    void RunPosted() {
        while (!posted.empty()) {
            auto task = std::move(posted.front());
            posted.pop_front();
            task();
        }
    }
    void FireTimers() {
        auto due = std::exchange(timers, {});
        for (auto& task : due)
            task();
    }

    std::deque<std::function<void()>> posted;
    std::vector<std::function<void()>> timers;
    std::vector<std::chrono::milliseconds> delays;
};

class ProgressRecorder : public RecordingUserInterface {
public:
    void Progress(std::int64_t done, std::int64_t total) override {
        progress.emplace_back(done, total);
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
};

class WorkRelayTest : public ::testing::Test {
protected:
    ManualWindow window;
    ProgressRecorder user;
    WorkRelay relay{window, user, {}};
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
    EXPECT_EQ(window.delays.back(), WorkRelay::kPace);

    // What comes within the pace waits for it: no task is posted meanwhile.
    relay.SetCaption("c");
    relay.Progress(5, 10);
    relay.SetCaption("d");
    EXPECT_TRUE(window.posted.empty());
    EXPECT_EQ(user.captions, (std::vector<std::string>{"b"}));
    window.FireTimers();
    EXPECT_EQ(user.captions, (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(user.progress.back(), (std::pair<std::int64_t, std::int64_t>{5, 10}));
    ASSERT_EQ(window.timers.size(), 1u);

    // A pace with nothing come ends the pacing: the next caption goes at once.
    window.FireTimers();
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
    relay.SetCaption("uno");
    relay.SetCaption("due");
    relay.Writing("foto.001", false);
    relay.SetCaption("tre");
    window.RunPosted();
    EXPECT_EQ(user.captions, (std::vector<std::string>{"due", "tre"}));
    EXPECT_EQ(user.writing, (std::vector<std::string>{"foto.001"}));
}

}  // namespace
}  // namespace fettafile::testing
