#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/Outcome.h"
#include "tests/support/RecordingUserInterface.h"

namespace fettafile {
namespace {

using testing::Box;
using testing::RecordingUiServices;

// An exception out of the work ends in the failure box that says what it
// was: memory that ran out is not an internal error, and an internal error
// is not memory that ran out.
struct ThrownCase {
    const char* name;
    std::function<void()> raise;
    Box box;
};

const ThrownCase kThrownCases[] = {
    {"OutOfMemory",
     [] { throw std::bad_alloc(); },
     {"Memoria esaurita", MbStyle::IconExclamation, "Errore #7"}},
    {"ArrayTooLong",
     [] { throw std::bad_array_new_length(); },
     {"Memoria esaurita", MbStyle::IconExclamation, "Errore #7"}},
    {"LengthError",
     [] { throw std::length_error("basic_string::_M_create"); },
     {"Errore interno", MbStyle::IconExclamation, "Errore #51"}},
    {"SystemError",
     [] { throw std::system_error(std::make_error_code(std::errc::io_error)); },
     {"Errore interno", MbStyle::IconExclamation, "Errore #51"}},
    {"NotAnException",
     [] { throw 42; },
     {"Errore interno", MbStyle::IconExclamation, "Errore #51"}},
};

class ThrownTest : public ::testing::TestWithParam<ThrownCase> {};

TEST_P(ThrownTest, EndsInTheFailureBoxThatNamesIt) {
    const ThrownCase& c = GetParam();
    RecordingUiServices ui;
    const bool done = RunProcedure(ui, [&c]() -> Outcome {
        c.raise();
        return Outcome::Done();
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(ui.boxes, std::vector<Box>{c.box});

    // The same words for a caller that reports it itself.
    try {
        c.raise();
    } catch (...) {
        const Status status = CaughtStatus();
        EXPECT_EQ("Errore #" + std::to_string(status.number()), c.box.title);
        EXPECT_EQ(status.description(), c.box.prompt);
    }
}

INSTANTIATE_TEST_SUITE_P(Thrown, ThrownTest, ::testing::ValuesIn(kThrownCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fettafile
