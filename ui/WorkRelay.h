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
#include <utility>
#include <vector>

#include "engine/Outcome.h"
#include "platform/FileServices.h"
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

// What a split or a join that runs on a thread of its own tells the window,
// and asks it. Captions, the files written and progress go across to the
// window's user interface on the window's thread, in the order the work gave
// them. The window's thread holds the work at its next stop point while it
// asks whether to stop, and stops it.
//
// Captions and progress go across at most once per caption interval while
// they keep coming, the first at once, on the window's own timer
// (WindowThread::PostAfter): each hand-over wakes the window's thread. On
// the window's thread the captions pass a CaptionThrottle, so the window
// draws at most one caption per interval; the one held back goes on screen
// once its interval has passed, and always before the stop question and at
// the end of the work.
class WorkRelay final : public ProgressSink, public StopToken {
public:
    // Told on the window's thread the bytes the work has moved, of total.
    using ProgressHook = std::function<void(std::int64_t done, std::int64_t total)>;

    WorkRelay(WindowThread& window, UserInterface& user, ProgressHook progress = {},
              CaptionThrottle::NowFunction now = &CaptionThrottle::Clock::now);
    WorkRelay(const WorkRelay&) = delete;
    WorkRelay& operator=(const WorkRelay&) = delete;

    // For the work's thread.
    void SetCaption(const std::string& text) override;
    void Refresh() override {}
    void Progress(std::int64_t done, std::int64_t total) override;
    void Writing(const std::string& path, bool replaces) override;
    // Holds the work while the window asks whether to stop.
    bool StopRequested() override;

    // For the window's thread.
    // The work waits at its next stop point until Release.
    void Hold();
    void Release();
    // The work stops at its next stop point.
    void Stop();
    // Puts the notes come so far on the window, the caption held back
    // included, and ends the burst of captions: before a box of the window's
    // own.
    void ShowCaptions();
    // The least time between two captions on screen; 0 shows every caption
    // handed over.
    void SetCaptionInterval(CaptionThrottle::Clock::duration interval) {
        captions_.SetInterval(interval);
    }
    // The window goes away: the work stops, and nothing more goes across.
    void Abandon();

    // For the work's thread, at its end: task runs on the window's thread
    // once the captions and progress still on their way are delivered.
    void PostAfterNotes(std::function<void()> task);

private:
    struct Note {
        std::string text;
        // A file written (Writing), not a caption.
        bool writing = false;
        bool replaces = false;
    };

    void Add(Note note);
    // Has the notes and progress delivered, unless a delivery is on its way;
    // the lock is held.
    void PostDelivery();
    // On the window's thread: hands the notes over in their order, the
    // captions through the throttle.
    void DeliverNotes();
    void DeliverProgress();
    // On the window's thread, posted by the work: delivers, then keeps the
    // work from posting again until the caption held back is due, or an
    // interval has passed (Paced). Both do nothing once ShowCaptions has
    // ended the pacing they belong to, or the window has abandoned the work.
    void DeliverPosted(unsigned pacing);
    // Then: delivers what came meanwhile, and the caption held back, and
    // waits again; with nothing come or held back, lets the work post again.
    void Paced(unsigned pacing);
    // Runs task on the window's thread while this relay lives.
    template <class Task>
    void OnWindow(Task task) {
        window_.Post([self = std::weak_ptr<WorkRelay*>(self_), task = std::move(task)] {
            if (auto relay = self.lock())
                task(**relay);
        });
    }

    WindowThread& window_;
    UserInterface& user_;
    ProgressHook progressHook_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool stop_ = false;
    bool abandoned_ = false;
    std::vector<Note> notes_;
    std::optional<std::pair<std::int64_t, std::int64_t>> progress_;
    // A delivery of notes and progress is on its way (posted, or paced): the
    // work does not post another.
    bool posted_ = false;
    // Counts the bursts ShowCaptions ended: what comes after goes across at
    // once.
    unsigned pacing_ = 0;
    // On the window's thread.
    CaptionThrottle captions_;
    // Alive while this relay is: posted tasks that outlive it do nothing.
    std::shared_ptr<WorkRelay*> self_;
};

// One split or join on a thread of its own: job runs there, telling a
// WorkRelay over the window's user interface, then done runs on the window's
// thread with its outcome.
class WorkThread {
public:
    using Job = std::function<Outcome(FileServices&, ProgressSink&, StopToken&)>;

    WorkThread(WindowThread& window, UserInterface& user, FileSlots& files,
               WorkRelay::ProgressHook progress, Job job, std::function<void(Outcome)> done);
    // Abandons the work, if it still runs, and waits for its thread.
    ~WorkThread();
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    WorkRelay& Relay() { return relay_; }

private:
    WorkRelay relay_;
    FileServices services_;
    std::thread thread_;
};

}  // namespace fettafile
