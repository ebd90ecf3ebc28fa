#pragma once

// The split and the join, as the engine runs them: a check that returns the
// refusal or a plan, and the run of the plan, which tells its progress to a
// sink, asks a token whether to stop, and returns its outcome. The engine
// asks the user nothing and shows nothing: the questions before the work and
// the boxes of its outcome are the caller's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Outcome.h"
#include "platform/FileServices.h"
#include "platform/ProgressSink.h"

namespace fettafile {

// What a check returns: the plan, or, without one, the outcome that refuses
// the work (a box of its own, or a failure).
template <class Plan>
struct Checked {
    std::optional<Plan> plan;
    Outcome refusal = Outcome::Done();
};

// A split that has passed its checks, the file open to be read.
class SplitPlan {
public:
    class Work;
    explicit SplitPlan(std::unique_ptr<Work> work);
    SplitPlan(SplitPlan&&) noexcept;
    SplitPlan& operator=(SplitPlan&&) noexcept;
    ~SplitPlan();

    // Cuts the file into its parts. The slots may stay open: the caller
    // closes them.
    Outcome Run(ProgressSink& sink, StopToken& stop);

private:
    std::unique_ptr<Work> work_;
};

// A join that has passed its checks.
class JoinPlan {
public:
    class Work;
    explicit JoinPlan(std::unique_ptr<Work> work);
    JoinPlan(JoinPlan&&) noexcept;
    JoinPlan& operator=(JoinPlan&&) noexcept;
    ~JoinPlan();

    // Copies the parts into the joined file. The slots may stay open: the
    // caller closes them.
    Outcome Run(ProgressSink& sink, StopToken& stop);

private:
    std::unique_ptr<Work> work_;
};

// The checks of a split of Filename into parts of Filesize kilobytes next to
// it, in their order; with hashes, the plan writes beside the parts a hash
// file (HashFilePath of the first part) with the SHA-256 of each part and of
// the whole file, in sha256sum's format, computed as the file is read.
Checked<SplitPlan> CheckSplit(FileServices& disk, const std::string& Filename,
                              std::int64_t Filesize, bool hashes);

// The checks of a join of the split file whose first part is Filename (a
// path ending in "000").
Checked<JoinPlan> CheckJoin(FileServices& disk, const std::string& Filename);

// The check, then the run of its plan: the outcome, with both slots closed
// whatever happened. An exception ends as a failure; none leaves.
Outcome Split(FileServices& disk, ProgressSink& sink, StopToken& stop, const std::string& Filename,
              std::int64_t Filesize, bool hashes) noexcept;
Outcome Join(FileServices& disk, ProgressSink& sink, StopToken& stop,
             const std::string& Filename) noexcept;

}  // namespace fettafile
