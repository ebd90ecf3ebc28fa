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

// A split the window asked of the engine.
struct SplitCall {
    std::string path;
    std::int64_t size;
    bool operator==(const SplitCall&) const = default;
    friend void PrintTo(const SplitCall& c, std::ostream* os) { *os << c.path << " @ " << c.size; }
};

// An engine that writes nothing: it records each split and join it is asked
// for, runs work (what happens while the engine copies) and answers result.
inline EngineCalls RecordingEngine(std::vector<SplitCall>& splits,
                                   std::vector<std::string>& assembles, const bool& result,
                                   std::function<void()> work) {
    // After work, the engine's stop point: a stop asked for meanwhile ends
    // it as a failure.
    return {[&splits, &result, work](UiServices& ui, const std::string& path, std::int64_t size) {
                splits.push_back({path, size});
                work();
                return !ui.user.StopRequested() && result;
            },
            [&assembles, &result, work](UiServices& ui, const std::string& path) {
                assembles.push_back(path);
                work();
                return !ui.user.StopRequested() && result;
            }};
}

}  // namespace fettafile::testing
