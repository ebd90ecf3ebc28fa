#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/UiServices.h"
#include "platform/UserInterface.h"
#include "ui/CaptionThrottle.h"

namespace fettafile {

// The window's thread, as work on another thread reaches it.
class WindowThread {
public:
    virtual ~WindowThread() = default;
    // Has task run on the window's thread, after the tasks posted before it.
    // Any thread may call it.
    virtual void Post(std::function<void()> task) = 0;
    // Has task run on the window's thread once delay has passed; called on
    // the window's thread. Without a timer of its own: at once, as Post.
    virtual void PostAfter(std::chrono::milliseconds delay, std::function<void()> task) {
        (void)delay;
        Post(std::move(task));
    }
};

// The user-interface port of a split or a join that runs on a thread of its
// own. Every box, caption and progress goes across to the window's user
// interface on the window's thread, in the order the work gave them; a box
// holds the work until it is answered there. The window's thread holds the
// work at its next stop point while it asks whether to stop, and stops it.
//
// Captions and progress go across at most once per caption interval while
// they keep coming, the first at once, on the window's own timer
// (WindowThread::PostAfter): each hand-over wakes the window's thread. On
// the window's thread the captions pass a CaptionThrottle, so the window
// draws at most one caption per interval; the one held back goes on screen
// once its interval has passed, and always before a box and at the end of
// the work.
class WorkRelay final : public UserInterface {
public:
    // What the window's thread learns as the work's boxes come and go.
    struct Hooks {
        // False while a box of the work must wait (the window has a question
        // of its own on screen): ShowWaitingBox shows it later.
        std::function<bool()> mayShowBox;
        // A box of the work is on screen, or is answered.
        std::function<void(bool error)> boxShown;
        std::function<void()> boxAnswered;
        // The bytes the work has moved, of total.
        std::function<void(std::int64_t done, std::int64_t total)> progress;
    };

    WorkRelay(WindowThread& window, UserInterface& user, Hooks hooks,
              CaptionThrottle::NowFunction now = &CaptionThrottle::Clock::now);
    ~WorkRelay() override;
    WorkRelay(const WorkRelay&) = delete;
    WorkRelay& operator=(const WorkRelay&) = delete;

    // The port, for the work's thread.
    MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                        const std::optional<std::string>& title = std::nullopt) override;
    MbAnswer ErrorBox(const std::string& prompt, const std::string& title,
                      const std::string& about) override;
    void SetCaption(const std::string& text) override;
    void Refresh() override {}
    void Progress(std::int64_t done, std::int64_t total) override;
    void Writing(const std::string& path, bool replaces) override;
    void Finished() override;
    bool StopRequested() override;

    // For the window's thread.
    // The work waits at its next stop point until Release.
    void Hold();
    void Release();
    // The work stops at its next stop point.
    void Stop();
    // At the work's next stop point, the work is held and ask runs on the
    // window's thread (which releases it); never, when the work ends first.
    void AskAtNextStopPoint(std::function<void()> ask);
    // Shows the box the work asked for while boxes had to wait.
    void ShowWaitingBox();
    // Puts the notes come so far on the window, the caption held back
    // included, and ends the burst of captions: before a box of the window's
    // own.
    void ShowCaptions();
    // The least time between two captions on screen; 0 shows every caption
    // handed over.
    void SetCaptionInterval(CaptionThrottle::Clock::duration interval) {
        captions_.SetInterval(interval);
    }
    // The window goes away: the work stops, and every box it asks for from
    // now on, or waits for, is answered as its close button would.
    void Abandon();

    // For the work's thread, at its end: task runs on the window's thread
    // once the captions and progress still on their way are delivered.
    void PostAfterNotes(std::function<void()> task);

private:
    struct Box;
    struct Note {
        enum class Kind { Caption, Writing, Finished } kind;
        std::string text;
        bool replaces = false;
    };

    MbAnswer Ask(std::shared_ptr<Box> box);
    void ShowBox(const std::shared_ptr<Box>& box);
    void Note(struct Note note);
    // Has the notes and progress delivered, unless a delivery is on its way;
    // the lock is held.
    void PostDelivery();
    // On the window's thread: hands the notes over in their order, the
    // captions through the throttle.
    void DeliverNotes();
    void DeliverProgress();
    // On the window's thread, posted by the work: delivers, then keeps the
    // work from posting again until the caption held back is due, or an
    // interval has passed (Paced). Both do nothing once a box has ended the
    // pacing they belong to, or the window has abandoned the work.
    void DeliverPosted(unsigned pacing);
    // Then: delivers what came meanwhile, and the caption held back, and
    // waits again; with nothing come or held back, lets the work post again.
    void Paced(unsigned pacing);

    WindowThread& window_;
    UserInterface& user_;
    Hooks hooks_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool stop_ = false;
    bool abandoned_ = false;
    std::function<void()> ask_;
    std::vector<struct Note> notes_;
    std::optional<std::pair<std::int64_t, std::int64_t>> progress_;
    // A delivery of notes and progress is on its way (posted, or paced): the
    // work does not post another.
    bool posted_ = false;
    // Counts the boxes that ended a pacing: what comes after a box goes
    // across at once.
    unsigned pacing_ = 0;
    // On the window's thread.
    CaptionThrottle captions_;
    // Boxes asked for and not answered yet; the one that waits for the
    // window's own question to go.
    std::vector<std::shared_ptr<Box>> open_;
    std::shared_ptr<Box> waiting_;
    // Alive while this relay is: posted tasks that outlive it do nothing.
    std::shared_ptr<WorkRelay*> self_;
};

// One split or join on a thread of its own: job runs there with a
// UiServices whose user interface is a WorkRelay over the window's, then
// done runs on the window's thread.
class WorkThread {
public:
    using Job = std::function<void(UiServices&)>;

    WorkThread(WindowThread& window, UserInterface& user, FileSlots& files, WorkRelay::Hooks hooks,
               Job job, std::function<void()> done);
    // Abandons the work, if it still runs, and waits for its thread.
    ~WorkThread();
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    WorkRelay& Relay() { return relay_; }

private:
    WorkRelay relay_;
    UiServices services_;
    std::thread thread_;
};

}  // namespace fettafile
