// An exception inside a split or a join: it never leaves the engine, and it
// ends the work as the failure that says what it was.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/Engine.h"
#include "engine/Outcome.h"
#include "tests/engine/EngineFixture.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

// What was thrown, and the box of the failure it ends in: memory that ran
// out is not an internal error, and an internal error is not memory that ran
// out.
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

class ThrownTest : public EngineTest, public ::testing::WithParamInterface<ThrownCase> {
protected:
    // Throws the case's exception once, from under the engine, at the first
    // file operation that `at` picks.
    void ThrowAt(std::function<bool(const FsCall&)> at) {
        fs.beforeCall = [this, at = std::move(at), thrown = false](const FsCall& call) mutable {
            if (!thrown && at(call)) {
                thrown = true;
                GetParam().raise();
            }
        };
    }
};

// Thrown while the split has the file open and is creating its second part,
// and while the join has its output open and opens its second part: the
// work ends in the failure, about nothing in particular, with both slots
// closed and every descriptor given back (the fixture checks them at the
// end); the parts the join reads are as they were.
TEST_P(ThrownTest, EndsTheWorkInTheFailureThatNamesIt) {
    const ThrownCase& c = GetParam();
    const std::string data = PatternBytes(40000, 3);
    WriteFile(Path("dati.bin"), data);

    ThrowAt([this](const FsCall& call) {
        return call.op == FsOp::Open && call.path == Path("dati.001") && (call.flags & O_CREAT);
    });
    const Outcome split = SplitOn(ui, Path("dati.bin"), 16);
    EXPECT_EQ(split.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(BoxOf(split), c.box);
    EXPECT_EQ(split.about(), "");
    EXPECT_FALSE(ui.files.IsOpen(kReadSlot));
    EXPECT_FALSE(ui.files.IsOpen(kWriteSlot));
    EXPECT_TRUE(ReadFile(Path("dati.bin")) == data);

    fs.beforeCall = nullptr;
    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("dati.bin"), 16)));
    fsys::remove(Path("dati.bin"));
    const std::vector<std::string> parts = Payloads(Path("dati."));
    ThrowAt([this](const FsCall& call) {
        return call.op == FsOp::Open && call.path == Path("dati.001") && !call.writing;
    });
    const Outcome join = JoinOn(ui, Path("dati.000"));
    fs.beforeCall = nullptr;
    EXPECT_EQ(join.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(BoxOf(join), c.box);
    EXPECT_EQ(join.about(), "");
    EXPECT_FALSE(ui.files.IsOpen(kReadSlot));
    EXPECT_FALSE(ui.files.IsOpen(kWriteSlot));
    EXPECT_EQ(Payloads(Path("dati.")), parts);
    for (const std::string& name : Names())
        EXPECT_EQ(name.find(".fettafile-"), std::string::npos) << "temporary file left: " << name;
}

// The same words for a caller that catches an exception itself.
TEST_P(ThrownTest, CaughtStatusNamesIt) {
    const ThrownCase& c = GetParam();
    try {
        c.raise();
        FAIL() << "nothing thrown";
    } catch (...) {
        const Status status = CaughtStatus();
        EXPECT_EQ("Errore #" + std::to_string(status.number()), c.box.title);
        EXPECT_EQ(status.description(), c.box.prompt);
    }
}

INSTANTIATE_TEST_SUITE_P(Thrown, ThrownTest, ::testing::ValuesIn(kThrownCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fettafile::testing
