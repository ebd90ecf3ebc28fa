#pragma once

#include <cstdint>
#include <string>

namespace fettafile {

// Where a split or a join tells how it goes, one way: it never waits for an
// answer here.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // Replaces the main window's caption; Refresh repaints the window.
    virtual void SetCaption(const std::string& text) = 0;
    virtual void Refresh() = 0;
    // The bytes a split or join has copied so far, of total (0 when not
    // known): for an adapter that shows more than the captions. The window
    // shows the captions only.
    virtual void Progress(std::int64_t done, std::int64_t total) {
        (void)done;
        (void)total;
    }
    // A split or join starts writing path: each part in turn, or the joined
    // file (replaces tells that it takes the place of an existing file only
    // once complete). The window's caption says as much; an adapter without
    // one can tell the user which files were written.
    virtual void Writing(const std::string& path, bool replaces) {
        (void)path;
        (void)replaces;
    }
};

// Asked by a split or a join between its steps: true when the user has asked
// it to stop, and then it ends at once and takes away what it wrote. The one
// who asks the user may hold the work here for as long as the question is on
// screen.
class StopToken {
public:
    virtual ~StopToken() = default;
    virtual bool StopRequested() = 0;
};

// A token that never asks to stop.
class NeverStop final : public StopToken {
public:
    bool StopRequested() override { return false; }
};

}  // namespace fettafile
