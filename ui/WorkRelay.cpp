#include "ui/WorkRelay.h"

#include <chrono>
#include <utility>

namespace fettafile {

// A box the work asked for: shown on the window's thread, answered to the
// work's.
struct WorkRelay::Box {
    std::string prompt;
    MbStyle style = MbStyle::Ok;
    std::optional<std::string> title;
    // An "Errore #" box, with what it is about.
    bool error = false;
    std::string about;

    std::optional<MbAnswer> answer;
};

namespace {

// What a box answers when nobody can answer it: its close button's answer.
MbAnswer Unanswered(MbStyle style) {
    return MbButtons(style) == MbStyle::YesNo ? MbAnswer::No : MbAnswer::Ok;
}

}  // namespace

WorkRelay::WorkRelay(WindowThread& window, UserInterface& user, Hooks hooks,
                     CaptionThrottle::NowFunction now)
    : window_(window),
      user_(user),
      hooks_(std::move(hooks)),
      captions_(
          [this](const std::string& text) {
              user_.SetCaption(text);
              user_.Refresh();
          },
          std::move(now)),
      self_(std::make_shared<WorkRelay*>(this)) {}

WorkRelay::~WorkRelay() = default;

MbAnswer WorkRelay::MessageBox(const std::string& prompt, MbStyle style,
                               const std::optional<std::string>& title) {
    auto box = std::make_shared<Box>();
    box->prompt = prompt;
    box->style = style;
    box->title = title;
    return Ask(std::move(box));
}

MbAnswer WorkRelay::ErrorBox(const std::string& prompt, const std::string& title,
                             const std::string& about) {
    auto box = std::make_shared<Box>();
    box->prompt = prompt;
    box->style = MbStyle::IconExclamation;
    box->title = title;
    box->error = true;
    box->about = about;
    return Ask(std::move(box));
}

MbAnswer WorkRelay::Ask(std::shared_ptr<Box> box) {
    std::unique_lock lock(mutex_);
    if (abandoned_)
        return Unanswered(box->style);
    open_.push_back(box);
    std::weak_ptr<WorkRelay*> self = self_;
    window_.Post([self, box] {
        if (auto relay = self.lock())
            (*relay)->ShowBox(box);
    });
    changed_.wait(lock, [&] { return box->answer.has_value() || abandoned_; });
    std::erase(open_, box);
    return box->answer.value_or(Unanswered(box->style));
}

void WorkRelay::ShowBox(const std::shared_ptr<Box>& box) {
    // The notes given before the box are on screen before it.
    ShowCaptions();
    if (hooks_.mayShowBox && !hooks_.mayShowBox()) {
        waiting_ = box;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (abandoned_)
            return;
    }
    if (hooks_.boxShown)
        hooks_.boxShown(box->error);
    const MbAnswer answer = box->error ? user_.ErrorBox(box->prompt, *box->title, box->about)
                                       : user_.MessageBox(box->prompt, box->style, box->title);
    // Told before the work hears the answer, so that what the window asks
    // of the work meanwhile comes before the work's next step.
    if (hooks_.boxAnswered)
        hooks_.boxAnswered();
    {
        std::lock_guard lock(mutex_);
        box->answer = answer;
    }
    changed_.notify_all();
}

void WorkRelay::ShowWaitingBox() {
    if (auto box = std::exchange(waiting_, nullptr))
        ShowBox(box);
}

void WorkRelay::SetCaption(const std::string& text) {
    Note({Note::Kind::Caption, text});
}

void WorkRelay::Writing(const std::string& path, bool replaces) {
    Note({Note::Kind::Writing, path, replaces});
}

void WorkRelay::Finished() {
    Note({Note::Kind::Finished, {}});
}

void WorkRelay::Note(struct Note note) {
    std::lock_guard lock(mutex_);
    if (abandoned_)
        return;
    // A caption that follows a caption not yet handed over takes its place:
    // the window would show only the newest of them anyway.
    if (note.kind == Note::Kind::Caption && !notes_.empty() &&
        notes_.back().kind == Note::Kind::Caption) {
        notes_.back() = std::move(note);
    } else {
        notes_.push_back(std::move(note));
    }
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
    std::weak_ptr<WorkRelay*> self = self_;
    window_.Post([self, pacing = pacing_] {
        if (auto relay = self.lock())
            (*relay)->DeliverPosted(pacing);
    });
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
    std::vector<struct Note> notes;
    {
        std::lock_guard lock(mutex_);
        notes.swap(notes_);
    }
    for (const struct Note& note : notes) {
        switch (note.kind) {
            case Note::Kind::Caption:
                captions_.Offer(note.text);
                break;
            case Note::Kind::Writing:
                user_.Writing(note.text, note.replaces);
                break;
            case Note::Kind::Finished:
                user_.Finished();
                break;
        }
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
        if (hooks_.progress)
            hooks_.progress(progress->first, progress->second);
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
    if (ask_ && !abandoned_) {
        held_ = true;
        std::weak_ptr<WorkRelay*> self = self_;
        window_.Post([self, ask = std::exchange(ask_, nullptr)] {
            if (self.lock())
                ask();
        });
    }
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

void WorkRelay::AskAtNextStopPoint(std::function<void()> ask) {
    std::lock_guard lock(mutex_);
    ask_ = std::move(ask);
}

void WorkRelay::Abandon() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        notes_.clear();
        ask_ = nullptr;
    }
    waiting_ = nullptr;
    changed_.notify_all();
}

WorkThread::WorkThread(WindowThread& window, UserInterface& user, FileSlots& files,
                       WorkRelay::Hooks hooks, Job job, std::function<void()> done)
    : relay_(window, user, std::move(hooks)), services_(relay_, files) {
    thread_ = std::thread([this, job = std::move(job), done = std::move(done)] {
        job(services_);
        relay_.PostAfterNotes(done);
    });
}

WorkThread::~WorkThread() {
    relay_.Abandon();
    if (thread_.joinable())
        thread_.join();
}

}  // namespace fettafile
