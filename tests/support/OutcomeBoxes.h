#pragma once

// The engine's outcomes as the tests look at them: the box the user would
// see for each, and the split and the join run over a recording services
// object. Header-only, for tests that link the engine and not the windows.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "engine/Engine.h"
#include "engine/Outcome.h"
#include "tests/support/RecordingUserInterface.h"

namespace fettafile::testing {

// The box the user is shown for an outcome: a refusal's own box, or the
// "Errore #" box of a failure, its text the status's description. An outcome
// that shows no box (done, declined, stopped) gives one without a title that
// names its kind, which no box a test expects can equal.
inline Box BoxOf(const Outcome& outcome) {
    switch (outcome.kind()) {
        case Outcome::Kind::Refused:
            return {outcome.prompt(), outcome.style(), outcome.title().value_or(kAppTitle)};
        case Outcome::Kind::Failed:
            return {outcome.status().description(), MbStyle::IconExclamation,
                    "Errore #" + std::to_string(outcome.status().number())};
        case Outcome::Kind::Done:
            return {"(nessun box: completato)", MbStyle::Ok, ""};
        case Outcome::Kind::Declined:
            return {"(nessun box: rifiutato dall'utente)", MbStyle::Ok, ""};
        case Outcome::Kind::Stopped:
            return {"(nessun box: fermato)", MbStyle::Ok, ""};
    }
    return {"(esito sconosciuto)", MbStyle::Ok, ""};
}

// Whether the user is shown a box for the outcome: a refusal or a failure.
inline bool HasBox(const Outcome& outcome) {
    return outcome.kind() == Outcome::Kind::Refused || outcome.kind() == Outcome::Kind::Failed;
}

// Success; otherwise the outcome's box, and what a failure was about, as the
// message.
inline ::testing::AssertionResult Succeeded(const Outcome& outcome) {
    if (outcome.IsDone())
        return ::testing::AssertionSuccess();
    const Box box = BoxOf(outcome);
    auto failure = ::testing::AssertionFailure() << box.title << ": " << box.prompt;
    if (!outcome.about().empty())
        failure << " (" << outcome.about() << ")";
    return failure;
}

// The engine's split and join over the services' files, its recorder told
// the progress and asked whether to stop.
inline Outcome SplitOn(RecordingUiServices& ui, const std::string& file, std::int64_t kb,
                       bool hashes = false) {
    return Split(ui, ui.user, ui.user, file, kb, hashes);
}
inline Outcome JoinOn(RecordingUiServices& ui, const std::string& firstPart) {
    return Join(ui, ui.user, ui.user, firstPart);
}

}  // namespace fettafile::testing

namespace fettafile {

// An outcome in a test's message: its box, or what it is without one.
inline void PrintTo(const Outcome& outcome, std::ostream* os) {
    const testing::Box box = testing::BoxOf(outcome);
    PrintTo(box, os);  // the box's own printer, found through its type
    if (!outcome.about().empty())
        *os << " about " << outcome.about();
}

}  // namespace fettafile
