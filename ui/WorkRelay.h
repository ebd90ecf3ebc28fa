#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/UserInterface.h"
#include "ui/CaptionThrottle.h"
#include "ui/WindowThread.h"

namespace fettafile {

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
    void SetCaption(const std::string& text) override { Add({text}); }
    void Refresh() override {}
    void Progress(std::int64_t done, std::int64_t total) override;
    void Writing(const std::string& path, bool replaces) override { Add({path, true, replaces}); }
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
    // once the captions and progress still on their way are delivered; not
    // at all when the relay is gone by then.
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
    // interval has passed; then (paced) delivers what came meanwhile and
    // waits again, or, with nothing come or held back, lets the work post
    // again. Does nothing once ShowCaptions has ended the pacing it belongs
    // to, or the window has abandoned the work.
    void Deliver(unsigned pacing, bool paced);
    // Runs task on the window's thread, after delay, while this relay lives.
    void Later(std::function<void(WorkRelay&)> task,
               std::chrono::milliseconds delay = std::chrono::milliseconds(-1));

    WindowThread& window_;
    UserInterface& user_;
    ProgressHook progressHook_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // What the work finds at its stop points.
    enum class Gate { Open, Held, Stopped, Abandoned } gate_ = Gate::Open;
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

}  // namespace fettafile
