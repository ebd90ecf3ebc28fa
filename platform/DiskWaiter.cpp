#include "platform/DiskWaiter.h"

#include <system_error>
#include <utility>

namespace fettafile {

DiskWaiter::DiskWaiter(std::int64_t behind) : behind_(behind) {}

DiskWaiter::~DiskWaiter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

Status DiskWaiter::FailureLocked(std::string* failed) const {
    if (!failure_ && failed)
        *failed = failedFile_;
    return failure_;
}

Status DiskWaiter::Failure(std::string* failed) {
    std::lock_guard lock(mutex_);
    return FailureLocked(failed);
}

Status DiskWaiter::Hand(std::int64_t bytes, Job job, Ticket* ticket, std::string* failed) {
    *ticket = 0;
    std::unique_lock lock(mutex_);
    if (!started_) {
        started_ = true;
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the jobs run here, as they are handed.
        }
    }
    if (!thread_.joinable()) {
        if (failure_) {
            lock.unlock();
            std::string file;
            Status status = job(&file);
            lock.lock();
            if (!status && failure_) {
                failure_ = status;
                failedFile_ = std::move(file);
            }
        }
        return FailureLocked(failed);
    }
    // The disk may be this far behind the copy, and no further; a job that
    // waits for no bytes of its own is taken at once.
    if (bytes > 0)
        changed_.wait(lock, [&] { return pendingBytes_ <= behind_ || !failure_; });
    if (!failure_)
        return FailureLocked(failed);
    *ticket = ++handed_;
    pendingBytes_ += bytes;
    jobs_.push_back({*ticket, bytes, std::move(job)});
    changed_.notify_all();
    return Status::Ok();
}

Status DiskWaiter::WaitFor(Ticket ticket, std::string* failed) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ >= ticket || !failure_; });
    return FailureLocked(failed);
}

Status DiskWaiter::Drain(std::string* failed) {
    std::unique_lock lock(mutex_);
    const Ticket last = handed_;
    changed_.wait(lock, [&] { return done_ >= last || !failure_; });
    return FailureLocked(failed);
}

void DiskWaiter::Cancel() {
    std::unique_lock lock(mutex_);
    jobs_.clear();
    changed_.wait(lock, [&] { return !running_; });
    pendingBytes_ = 0;
    done_ = handed_;
    failure_ = Status::Ok();
    failedFile_.clear();
    changed_.notify_all();
}

void DiskWaiter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        Pending pending = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        Status status;
        std::string file;
        // After a failure the work is given up: nothing more is waited for.
        if (failure_) {
            lock.unlock();
            status = pending.job(&file);
            lock.lock();
        }
        running_ = false;
        if (!status && failure_) {
            failure_ = status;
            failedFile_ = std::move(file);
        }
        // A job cancelled meanwhile is already counted as done.
        if (pending.ticket > done_) {
            done_ = pending.ticket;
            pendingBytes_ -= pending.bytes;
        }
        changed_.notify_all();
    }
}

}  // namespace fettafile
