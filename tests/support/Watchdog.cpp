/*
 * Runs work on a second thread and, past two seconds, keeps opening both ends of a named pipe
 * until work returns, so that the join ends. The lock guards finished, which tells a real end from
 * a spurious wake.
 */
#include "tests/support/Watchdog.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fettafile::testing {

bool FinishesPromptly(const std::string& pipe, const std::function<void()>& work) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread worker([&] {
        work();
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    const bool inTime = done.wait_for(lock, std::chrono::seconds(2), [&] { return finished; });
    while (!finished) {
        lock.unlock();
        // A reader waits in open for a writer, a writer for a reader.
        for (int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
            // O_NONBLOCK keeps this thread from getting stuck in open itself; a failed open is
            // simply tried again about 50 ms later.
            int fd = ::open(pipe.c_str(), flags | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        lock.lock();
        done.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; });
    }
    lock.unlock();
    worker.join();
    return inTime;
}

}  // namespace fettafile::testing
