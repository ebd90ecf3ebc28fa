// A file that changes while it is being split: at every file operation of the
// split in turn, the file grows or shrinks. The split either succeeds with
// parts that give back the file as it was before or after the change (a
// change before the split looks at the file, or after it has read the last
// byte), or fails with a message; it never reports success with parts that
// mix the two.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/Engine.h"
#include "tests/engine/ReliabilitySupport.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/OutcomeBoxes.h"
#include "tests/support/RecordingUserInterface.h"

namespace fettafile::testing {
namespace {

constexpr std::size_t kSize = 40000;

struct Change {
    const char* name;
    std::function<void(const std::string&)> apply;
};

void Append(const std::string& path, std::size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << PatternBytes(n, 99);
}

const Change kChanges[] = {
    {"GrowsByOneByte", [](const std::string& p) { Append(p, 1); }},
    {"GrowsByAPart", [](const std::string& p) { Append(p, 16384); }},
    {"ShrinksByOneByte", [](const std::string& p) { ::truncate(p.c_str(), kSize - 1); }},
    {"ShrinksToHalf", [](const std::string& p) { ::truncate(p.c_str(), kSize / 2); }},
    {"Emptied", [](const std::string& p) { ::truncate(p.c_str(), 0); }},
};

// The file as the parts under stem give it back, or nullopt when they do not
// form a sequence.
std::optional<std::string> Joined(const std::string& stem) {
    std::string first = ReadFile(PartPath(stem, 0));
    std::int16_t count = 0;
    if (first.size() < 16 || !PartHeader::FromBytes(first).Count(&count).ok())
        return std::nullopt;
    std::string joined;
    for (int i = 0; i < count; ++i) {
        std::string part = ReadFile(PartPath(stem, i));
        std::int16_t index = -1;
        if (part.size() < 16 || !PartHeader::FromBytes(part).Index(&index).ok() || index != i) {
            return std::nullopt;
        }
        joined += part.substr(16);
    }
    return joined;
}

class ChangingFileTest : public ::testing::TestWithParam<std::tuple<Change, CopyMethod>> {};

TEST_P(ChangingFileTest, NeverEndsInSuccessWithWrongParts) {
    const auto& [change, method] = GetParam();
    long calls;
    {
        TempDir dir;
        WriteFile(dir / "dati.bin", PatternBytes(kSize, 5));
        FaultyFileSystem fs;
        RecordingUiServices ui(fs);
        ui.files.SetCopyMethod(method);
        ASSERT_TRUE(Succeeded(SplitOn(ui, dir / "dati.bin", 16)));
        calls = fs.Calls();
    }
    int failures = 0;
    for (long n = 1; n <= calls; ++n) {
        TempDir dir;
        const std::string file = dir / "dati.bin";
        WriteFile(file, PatternBytes(kSize, 5));
        FaultyFileSystem fs;
        long seen = 0;
        std::string changedCall;
        fs.beforeCall = [&](const FsCall& call) {
            if (++seen == n) {
                change.apply(file);
                changedCall = std::string(FsOpName(call.op)) + " on '" + call.path + "'";
            }
        };
        RecordingUiServices ui(fs);
        ui.files.SetCopyMethod(method);
        const int descriptors = OpenDescriptorCount();
        const Outcome outcome = SplitOn(ui, file, 16);
        SCOPED_TRACE("changed before call " + std::to_string(n) + ": " + changedCall);
        EXPECT_FALSE(ui.files.IsOpen(kReadSlot));
        EXPECT_FALSE(ui.files.IsOpen(kWriteSlot));
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
        if (outcome.IsDone()) {
            auto joined = Joined(dir / "dati.");
            ASSERT_TRUE(joined.has_value());
            // The parts hold the file as it was when read, before or after
            // the change, never a mixture of both.
            EXPECT_TRUE(*joined == ReadFile(file) || *joined == PatternBytes(kSize, 5))
                << "success with parts that are not the file";
        } else {
            ++failures;
            ASSERT_TRUE(HasBox(outcome)) << ::testing::PrintToString(outcome);
            EXPECT_FALSE(BoxOf(outcome).prompt.empty());
        }
        if (HasFailure())
            break;
    }
    // The change lands inside the copy for most calls.
    EXPECT_GT(failures, 0);
    std::printf("fault points: %ld\n", calls);
}

// The file cut short once its last byte has been copied, before the split
// looks at it again: the parts may hold every byte, but a copy in the kernel
// could have taken zeros for the bytes cut off, so the split fails all the
// same.
class CutShortAtTheEndTest : public ::testing::TestWithParam<std::tuple<CopyMethod, bool>> {};

TEST_P(CutShortAtTheEndTest, IsNoSuccess) {
    const auto& [method, hashes] = GetParam();
    TempDir dir;
    const std::string file = dir / "dati.bin";
    WriteFile(file, PatternBytes(kSize, 5));
    FaultyFileSystem fs;
    bool lastPart = false;
    bool cut = false;
    fs.beforeCall = [&](const FsCall& call) {
        lastPart = lastPart || (call.op == FsOp::Open && call.path == dir / "dati.002");
        if (lastPart && !cut && call.op == FsOp::FileStat && call.path == file) {
            cut = true;
            ::truncate(file.c_str(), kSize - 1);
        }
    };
    RecordingUiServices ui(fs);
    ui.files.SetCopyMethod(method);
    const Outcome outcome = SplitOn(ui, file, 16, hashes);
    ASSERT_TRUE(cut);
    ASSERT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_NE(outcome.prompt().find("si è accorciato mentre veniva suddiviso: ora è di 39999 "
                                    "byte, ne erano stati letti 40000"),
              std::string::npos)
        << outcome.prompt();
    EXPECT_FALSE(ui.files.IsOpen(kReadSlot));
    EXPECT_FALSE(ui.files.IsOpen(kWriteSlot));
}

INSTANTIATE_TEST_SUITE_P(Ways, CutShortAtTheEndTest,
                         ::testing::Combine(::testing::Values(CopyMethod::Auto,
                                                              CopyMethod::ReadWrite),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == CopyMethod::Auto
                                                    ? "KernelCopy"
                                                    : "ReadWrite") +
                                    (std::get<1>(info.param) ? "_WithHashes" : "");
                         });

INSTANTIATE_TEST_SUITE_P(Changes, ChangingFileTest,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::Values(CopyMethod::Auto,
                                                              CopyMethod::ReadWrite)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == CopyMethod::Auto ? "_KernelCopy"
                                                                                 : "_ReadWrite");
                         });

}  // namespace
}  // namespace fettafile::testing
