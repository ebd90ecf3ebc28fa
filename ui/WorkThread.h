#pragma once

#include <functional>
#include <thread>

#include "engine/Outcome.h"
#include "platform/FileServices.h"
#include "platform/UserInterface.h"
#include "ui/WindowThread.h"
#include "ui/WorkRelay.h"

namespace fettafile {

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
