#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/UserInterface.h"
#include "tests/support/RecordingUserInterface.h"
#include "ui/Form1Logic.h"

namespace fettafile::testing {

// The main window's own boxes, written out here rather than taken from the
// program: a wrong text in the program fails the tests that expect them.
inline constexpr const char* kSplitFailed = "Errore durante la suddivisione del file...";
inline constexpr const char* kJoinFailed = "Errore durante la ricomposizione del file...";
inline constexpr const char* kSplitDoneButton =
    "Operazione completata correttamente. Il file è stato suddiviso";
inline constexpr const char* kSplitDoneMenu =
    "Operazione completata correttamente. Il file è stato suddiviso.";
inline constexpr const char* kJoinDoneButton =
    "Operazione completata correttamente. il file è stato ricomposto.";
inline constexpr const char* kJoinDoneMenu = "File ricomposto!";
inline const Box kCloseQuestion{"Sei sicuro di voler chiudere fettafile ?", MbStyle::YesNo,
                                "Fettafile"};
// The questions before a split and a join.
inline const Box kSplitQuestionBox{"Suddivido il file?", MbStyle::YesNo | MbStyle::IconQuestion,
                                   "Split?"};
inline const Box kJoinQuestionBox{"Ricompongo il file?",
                                  MbStyle::YesNo | MbStyle::IconQuestion | MbStyle::DefButton2,
                                  "Ricomponi"};

// A split the window asked of the engine.
struct SplitCall {
    std::string path;
    std::int64_t size;
    bool operator==(const SplitCall&) const = default;
    friend void PrintTo(const SplitCall& c, std::ostream* os) { *os << c.path << " @ " << c.size; }
};

// An engine that writes nothing: it records each split and join it is asked
// for, runs work (what happens while the engine copies) and ends as result
// says: done, or, without a box of its own, not done.
inline EngineCalls RecordingEngine(std::vector<SplitCall>& splits,
                                   std::vector<std::string>& assembles, const bool& result,
                                   std::function<void()> work) {
    // After work, the engine's stop point: a stop asked for meanwhile ends
    // it, not done.
    auto end = [&result](StopToken& stop) {
        return !stop.StopRequested() && result ? Outcome::Done() : Outcome::Stopped();
    };
    return {[&splits, work, end](FileServices&, ProgressSink&, StopToken& stop,
                                 const std::string& path, std::int64_t size) {
                splits.push_back({path, size});
                work();
                return end(stop);
            },
            [&assembles, work, end](FileServices&, ProgressSink&, StopToken& stop,
                                    const std::string& path) {
                assembles.push_back(path);
                work();
                return end(stop);
            }};
}

}  // namespace fettafile::testing
