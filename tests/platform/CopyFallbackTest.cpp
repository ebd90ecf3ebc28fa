// The byte copy between the two slots under a kernel that refuses or fails
// its in-kernel copy: a refusal falls back to reads and writes and still moves
// every byte; a real failure is reported with its error.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/FaultyFileSystem.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace fettafile::testing {
namespace {

struct CopyCase {
    const char* name;
    FsOps ops;
    long nth;  // 0: every call fails
    int error;
    bool succeeds;
    int number;  // the error number reported when it does not
};

class CopyFaultTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyFaultTest, MovesEveryByteOrReportsTheError) {
    const CopyCase& c = GetParam();
    TempDir dir;
    // Larger than one read/write buffer, so a fallback needs several rounds.
    const std::string data = PatternBytes(700000, 3);
    WriteFile(dir / "in", data);
    WriteFile(dir / "out", "");
    FaultyFileSystem fs;
    RecordingUiServices ui(fs);
    ASSERT_TRUE(ui.files.OpenForReading(dir / "in", kReadSlot));
    ASSERT_TRUE(ui.files.OpenForWriting(dir / "out", kWriteSlot));
    // Skip a few bytes first: the copy must start at the slot's position.
    std::string head;
    ASSERT_TRUE(ui.files.Read(kReadSlot, 16, &head));
    if (c.nth == 0) {
        fs.FailAlways(c.ops, c.error);
    } else {
        fs.FailNth(c.ops, c.nth, c.error);
    }
    std::int64_t copied = -1;
    Status status = ui.files.Copy(kReadSlot, kWriteSlot, 1000000, &copied);
    fs.ClearFaults();
    ASSERT_TRUE(ui.files.Close(kWriteSlot));
    ASSERT_TRUE(ui.files.Close(kReadSlot));
    if (c.succeeds) {
        ASSERT_TRUE(status.ok()) << status.number() << " " << status.description();
        EXPECT_EQ(copied, static_cast<std::int64_t>(data.size() - 16));
        EXPECT_TRUE(ReadFile(dir / "out") == data.substr(16));
    } else {
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.number(), c.number);
        EXPECT_FALSE(status.description().empty());
        // Whatever was reported as copied is what the file holds.
        EXPECT_EQ(static_cast<std::int64_t>(ReadFile(dir / "out").size()), copied);
        EXPECT_TRUE(ReadFile(dir / "out") == data.substr(16, static_cast<std::size_t>(copied)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, CopyFaultTest,
    ::testing::Values(CopyCase{"RefusedAcrossFileSystems", Ops(FsOp::CopyRange), 0, EXDEV, true, 0},
                      CopyCase{"RefusedInvalid", Ops(FsOp::CopyRange), 0, EINVAL, true, 0},
                      CopyCase{"NotImplemented", Ops(FsOp::CopyRange), 0, ENOSYS, true, 0},
                      CopyCase{"NotSupported", Ops(FsOp::CopyRange), 0, EOPNOTSUPP, true, 0},
                      CopyCase{"RefusedFirstCallOnly", Ops(FsOp::CopyRange), 1, EXDEV, true, 0},
                      CopyCase{"IoErrorInKernelCopy", Ops(FsOp::CopyRange), 1, EIO, false, 57},
                      CopyCase{"DiskFullInKernelCopy", Ops(FsOp::CopyRange), 1, ENOSPC, false, 61},
                      CopyCase{"IoErrorAfterSomeBytes", Ops(FsOp::CopyRange), 2, EIO, false, 57}),
    [](const auto& info) { return std::string(info.param.name); });

// The read/write fallback tests above run after a refusal; these force the
// refusal for the whole copy so that every read and write is a fault point.
TEST(CopyFaultTest, EveryReadAndWriteOfTheFallbackFailsCleanly) {
    TempDir dir;
    const std::string data = PatternBytes(600000, 4);
    WriteFile(dir / "in", data);
    for (FsOp op : {FsOp::Read, FsOp::Write}) {
        for (long n = 1;; ++n) {
            FaultyFileSystem fs;
            RecordingUiServices ui(fs);
            ui.files.SetCopyMethod(CopyMethod::ReadWrite);
            ASSERT_TRUE(ui.files.OpenForReading(dir / "in", kReadSlot));
            ASSERT_TRUE(ui.files.OpenForWriting(dir / "out", kWriteSlot));
            fs.FailNth(Ops(op), n, EIO);
            std::int64_t copied = -1;
            Status status = ui.files.Copy(kReadSlot, kWriteSlot,
                                          static_cast<std::int64_t>(data.size()), &copied);
            bool fired = fs.Fired();
            ui.files.CloseAll();
            if (!fired) {
                EXPECT_TRUE(status.ok());
                EXPECT_TRUE(ReadFile(dir / "out") == data);
                break;
            }
            SCOPED_TRACE(std::string(FsOpName(op)) + " #" + std::to_string(n));
            EXPECT_EQ(status.number(), 57);
            EXPECT_TRUE(ReadFile(dir / "out") == data.substr(0, static_cast<std::size_t>(copied)));
        }
    }
}

}  // namespace
}  // namespace fettafile::testing
