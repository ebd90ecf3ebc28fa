/*
 * Carries captions, written files and progress from the work's thread to the window's, and the
 * stop decision back. The work stores what it has under mutex_ and posts at most one delivery; the
 * window's thread empties the store, then re-arms itself on a timer until a round finds nothing
 * new. The gate is shared under the same lock, and changed_ wakes work that waits at it. The
 * caption throttle has no lock, so it must be used on the window's thread only.
 */
#include "ui/WorkRelay.h"

#include <chrono>
#include <utility>

namespace fettafile {

WorkRelay::WorkRelay(WindowThread& window, UserInterface& user, ProgressHook progress,
                     CaptionThrottle::NowFunction now)
    : window_(window),
      user_(user),
      progressHook_(std::move(progress)),
      captions_(
          [this](const std::string& text) {
              user_.SetCaption(text);
              user_.Refresh();
          },
          std::move(now)),
      self_(std::make_shared<WorkRelay*>(this)) {}

void WorkRelay::Add(Note note) {
    std::lock_guard lock(mutex_);
    if (gate_ == Gate::Abandoned)
        return;
    // A caption that follows a caption not yet handed over takes its place:
    // the window would show only the newest of them anyway.
    if (!note.writing && !notes_.empty() && !notes_.back().writing)
        notes_.back() = std::move(note);
    else
        notes_.push_back(std::move(note));
    PostDelivery();
}

void WorkRelay::Progress(std::int64_t done, std::int64_t total) {
    std::lock_guard lock(mutex_);
    if (gate_ == Gate::Abandoned)
        return;
    // Only the newest pair is kept: 10 and then 20 of 100 before a delivery reaches the window as
    // 20.
    progress_ = {done, total};
    PostDelivery();
}

void WorkRelay::Later(std::function<void(WorkRelay&)> task, std::chrono::milliseconds delay) {
    // Locking the weak pointer keeps only the small pointer holder alive, not the relay, so the
    // relay must be destroyed on the window's thread, where no task can be halfway through.
    auto run = [self = std::weak_ptr<WorkRelay*>(self_), task = std::move(task)] {
        if (auto relay = self.lock())
            task(**relay);
    };
    // The default delay of -1 means a plain post; a delay of 0 still goes through PostAfter.
    if (delay < std::chrono::milliseconds::zero())
        window_.Post(std::move(run));
    else
        window_.PostAfter(delay, std::move(run));
}

// Runs with mutex_ held, so the window's Post must queue the task and not run it inside the call:
// Deliver takes the same lock.
void WorkRelay::PostDelivery() {
    if (!std::exchange(posted_, true))
        Later([pacing = pacing_](WorkRelay& relay) { relay.Deliver(pacing, false); });
}

void WorkRelay::Deliver(unsigned pacing, bool paced) {
    {
        std::lock_guard lock(mutex_);
        // An outdated delivery leaves posted_ alone, since that flag may already belong to a newer
        // one.
        if (pacing != pacing_ || gate_ == Gate::Abandoned)
            return;
        // A quiet round ends the chain, and the next note posts at once.
        if (paced && notes_.empty() && !progress_ && !captions_.HasPending()) {
            posted_ = false;
            return;
        }
    }
    DeliverNotes();
    if (captions_.UntilDue() == CaptionThrottle::Clock::duration::zero())
        captions_.ShowPending();
    DeliverProgress();
    // Rounded up to whole milliseconds: 1.2 ms left waits 2, so the timer does not come before the
    // caption is due.
    const CaptionThrottle::Clock::duration wait =
        captions_.HasPending() ? captions_.UntilDue() : captions_.Interval();
    Later([pacing](WorkRelay& relay) { relay.Deliver(pacing, true); },
          std::chrono::ceil<std::chrono::milliseconds>(wait));
}

void WorkRelay::DeliverNotes() {
    std::vector<Note> notes;
    {
        std::lock_guard lock(mutex_);
        // Taken out in one swap, so the work can add notes while the window draws these.
        notes.swap(notes_);
    }
    for (const Note& note : notes) {
        if (note.writing)
            user_.Writing(note.text, note.replaces);
        else
            captions_.Offer(note.text);
    }
}

void WorkRelay::DeliverProgress() {
    std::optional<std::pair<std::int64_t, std::int64_t>> progress;
    {
        std::lock_guard lock(mutex_);
        progress = std::exchange(progress_, std::nullopt);
    }
    if (progress) {
        user_.Progress(progress->first, progress->second);
        if (progressHook_)
            progressHook_(progress->first, progress->second);
    }
}

void WorkRelay::ShowCaptions() {
    {
        std::lock_guard lock(mutex_);
        if (gate_ == Gate::Abandoned)
            return;
    }
    DeliverNotes();
    captions_.Flush();
    // The burst has ended: the pacing under way stops, and the next caption
    // goes across at once.
    std::lock_guard lock(mutex_);
    ++pacing_;
    posted_ = false;
    // Notes that came after DeliverNotes found posted_ still set and posted nothing, so their
    // delivery has to start here.
    if (!notes_.empty() || progress_)
        PostDelivery();
}

void WorkRelay::PostAfterNotes(std::function<void()> task) {
    window_.Post([self = std::weak_ptr<WorkRelay*>(self_), task = std::move(task)] {
        {
            // Once the window has gone, with this relay, nobody waits for
            // the end.
            const auto relay = self.lock();
            if (!relay)
                return;
            (*relay)->ShowCaptions();
            (*relay)->DeliverProgress();
        }
        // Not held meanwhile: the end may take the relay away and show boxes
        // whose event loop runs the relay's timers, which must find it gone.
        task();
    });
}

bool WorkRelay::StopRequested() {
    std::unique_lock lock(mutex_);
    // Blocks the work's thread while the gate is held; both Stopped and Abandoned then answer
    // true.
    changed_.wait(lock, [&] { return gate_ != Gate::Held; });
    return gate_ != Gate::Open;
}

void WorkRelay::Hold() {
    std::lock_guard lock(mutex_);
    // Only an open gate can be held, so a late Hold does not undo a stop.
    if (gate_ == Gate::Open)
        gate_ = Gate::Held;
}

void WorkRelay::Release() {
    {
        std::lock_guard lock(mutex_);
        if (gate_ == Gate::Held)
            gate_ = Gate::Open;
    }
    changed_.notify_all();
}

void WorkRelay::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Work waiting at a held gate is woken by this and stops without a Release.
        if (gate_ != Gate::Abandoned)
            gate_ = Gate::Stopped;
    }
    changed_.notify_all();
}

void WorkRelay::Abandon() {
    {
        std::lock_guard lock(mutex_);
        // Final: Hold, Release and Stop all leave this state as it is.
        gate_ = Gate::Abandoned;
        notes_.clear();
    }
    changed_.notify_all();
}

}  // namespace fettafile
