#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Status.h"

namespace fettafile {

// Waits for the disk on a thread of its own, while the copy goes on: the
// bytes written are flushed behind it, so that reading, hashing and writing
// the next ones do not stop while the disk takes the last ones.
//
// A job is handed with the bytes it waits for; the caller waits only when
// the jobs not yet done hold more than `behind` bytes, so that the disk is
// never further behind than that. Jobs run one at a time, in the order
// handed. Once a job has failed, the ones after it are not run: the first
// failure, with the file it names, is what every later call answers.
//
// Where no thread can be had, a job runs on the caller's thread as it is
// handed.
class DiskWaiter {
public:
    // A job: *failed names the file whose bytes could not be written.
    using Job = std::function<Status(std::string* failed)>;
    using Ticket = std::uint64_t;  // a job's number, from 1

    explicit DiskWaiter(std::int64_t behind);
    // Forgets the jobs not started and waits for the one running.
    ~DiskWaiter();
    DiskWaiter(const DiskWaiter&) = delete;
    DiskWaiter& operator=(const DiskWaiter&) = delete;

    // Hands a job that waits for `bytes` bytes, after waiting while the jobs
    // not done hold more than the limit (not for a job of no bytes). A failure of a job already
    // done is answered instead, and the job is not taken (*ticket is then 0).
    Status Hand(std::int64_t bytes, Job job, Ticket* ticket, std::string* failed);
    // Waits until the job numbered `ticket` and those before it are done.
    Status WaitFor(Ticket ticket, std::string* failed);
    // Waits until every job handed is done.
    Status Drain(std::string* failed);
    // The failure of a job done so far, without waiting.
    Status Failure(std::string* failed);
    // Forgets the jobs not started and a failure, after waiting for the job
    // running: for ways out, whose own failure is what is told.
    void Cancel();

private:
    struct Pending {
        Ticket ticket = 0;
        std::int64_t bytes = 0;
        Job job;
    };
    void Run();
    // The failure, under the lock.
    Status FailureLocked(std::string* failed) const;

    const std::int64_t behind_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> jobs_;
    std::int64_t pendingBytes_ = 0;  // of the jobs handed and not done
    Ticket handed_ = 0;
    Ticket done_ = 0;
    bool running_ = false;  // a job has left the queue and is not done yet
    bool stopping_ = false;
    Status failure_;
    std::string failedFile_;
    bool started_ = false;  // the thread was tried for
    std::thread thread_;
};

}  // namespace fettafile
