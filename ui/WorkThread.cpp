/*
 * Runs a job on its own thread and hands the outcome to the relay; the destructor joins before the
 * members that thread uses go.
 */
#include "ui/WorkThread.h"

#include <utility>

namespace fettafile {

WorkThread::WorkThread(WindowThread& window, UserInterface& user, FileSlots& files,
                       WorkRelay::ProgressHook progress, Job job, std::function<void(Outcome)> done)
    : relay_(window, user, std::move(progress)), services_(files) {
    thread_ = std::thread([this, job = std::move(job), done = std::move(done)] {
        Outcome outcome = job(services_, relay_, relay_);
        relay_.PostAfterNotes([done, outcome] { done(outcome); });
    });
}

WorkThread::~WorkThread() {
    // Must precede the join, which would otherwise wait for the whole job.
    relay_.Abandon();
    if (thread_.joinable())
        thread_.join();
}

}  // namespace fettafile
