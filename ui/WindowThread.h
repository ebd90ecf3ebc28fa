#pragma once

#include <chrono>
#include <functional>
#include <utility>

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

}  // namespace fettafile
