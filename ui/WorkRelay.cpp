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

void WorkRelay::SetCaption(const std::string& text) {
    Add({text});
}

void WorkRelay::Writing(const std::string& path, bool replaces) {
    Add({path, true, replaces});
}

void WorkRelay::Add(Note note) {
    std::lock_guard lock(mutex_);
    if (abandoned_)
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
    if (abandoned_)
        return;
    progress_ = {done, total};
    PostDelivery();
}

void WorkRelay::PostDelivery() {
    if (std::exchange(posted_, true))
        return;
    OnWindow([pacing = pacing_](WorkRelay& relay) { relay.DeliverPosted(pacing); });
}

void WorkRelay::DeliverPosted(unsigned pacing) {
    {
        std::lock_guard lock(mutex_);
        if (pacing != pacing_ || abandoned_)
            return;
    }
    DeliverNotes();
    if (captions_.UntilDue() == CaptionThrottle::Clock::duration::zero())
        captions_.ShowPending();
    DeliverProgress();
    const CaptionThrottle::Clock::duration wait =
        captions_.HasPending() ? captions_.UntilDue() : captions_.Interval();
    std::weak_ptr<WorkRelay*> self = self_;
    window_.PostAfter(std::chrono::ceil<std::chrono::milliseconds>(wait), [self, pacing] {
        if (auto relay = self.lock())
            (*relay)->Paced(pacing);
    });
}

void WorkRelay::Paced(unsigned pacing) {
    {
        std::lock_guard lock(mutex_);
        if (pacing != pacing_)
            return;
        if (notes_.empty() && !progress_ && !captions_.HasPending()) {
            posted_ = false;
            return;
        }
    }
    DeliverPosted(pacing);
}

void WorkRelay::DeliverNotes() {
    std::vector<Note> notes;
    {
        std::lock_guard lock(mutex_);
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
        if (abandoned_)
            return;
    }
    DeliverNotes();
    captions_.Flush();
    // The burst has ended: the pacing under way stops, and the next caption
    // goes across at once.
    std::lock_guard lock(mutex_);
    ++pacing_;
    posted_ = false;
    if (!notes_.empty() || progress_)
        PostDelivery();
}

void WorkRelay::PostAfterNotes(std::function<void()> task) {
    std::weak_ptr<WorkRelay*> self = self_;
    window_.Post([self, task = std::move(task)] {
        if (auto relay = self.lock()) {
            (*relay)->ShowCaptions();
            (*relay)->DeliverProgress();
        }
        task();
    });
}

bool WorkRelay::StopRequested() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !held_ || stop_ || abandoned_; });
    return stop_ || abandoned_;
}

void WorkRelay::Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void WorkRelay::Release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

void WorkRelay::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

void WorkRelay::Abandon() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        notes_.clear();
    }
    changed_.notify_all();
}

WorkThread::WorkThread(WindowThread& window, UserInterface& user, FileSlots& files,
                       WorkRelay::ProgressHook progress, Job job,
                       std::function<void(Outcome)> done)
    : relay_(window, user, std::move(progress)), services_(files) {
    thread_ = std::thread([this, job = std::move(job), done = std::move(done)] {
        Outcome outcome = job(services_, relay_, relay_);
        relay_.PostAfterNotes([done, outcome] { done(outcome); });
    });
}

WorkThread::~WorkThread() {
    relay_.Abandon();
    if (thread_.joinable())
        thread_.join();
}

}  // namespace fettafile
