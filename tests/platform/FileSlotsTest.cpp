#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/Exists.h"
#include "platform/FileSlots.h"
#include "tests/support/CaseName.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

using testing::CaseName;
using testing::OpenDescriptorCount;
using testing::PatternBytes;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class FileSlotsTest : public ::testing::Test {
protected:
    TempDir dir;
    FileSlots slots;
};

TEST_F(FileSlotsTest, ReadsInPiecesUpToTheEnd) {
    WriteFile(dir / "a.bin", "0123456789");
    ASSERT_TRUE(slots.OpenForReading(dir / "a.bin", kReadSlot));
    std::int64_t length = 0;
    ASSERT_TRUE(slots.Length(kReadSlot, &length));
    EXPECT_EQ(length, 10);
    std::string bytes;
    ASSERT_TRUE(slots.Read(kReadSlot, 4, &bytes));
    EXPECT_EQ(bytes, "0123");
    EXPECT_FALSE(slots.AtEnd(kReadSlot));
    ASSERT_TRUE(slots.Read(kReadSlot, 100, &bytes));
    EXPECT_EQ(bytes, "456789");  // fewer only at the end
    EXPECT_TRUE(slots.AtEnd(kReadSlot));
    ASSERT_TRUE(slots.Read(kReadSlot, 5, &bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_TRUE(slots.Close(kReadSlot));
    EXPECT_FALSE(slots.IsOpen(kReadSlot));
}

TEST_F(FileSlotsTest, WritingCreatesOrEmptiesTheFile) {
    WriteFile(dir / "old.bin", "a much longer old content");
    for (const char* name : {"old.bin", "new.bin"}) {
        ASSERT_TRUE(slots.OpenForWriting(dir / name, kWriteSlot));
        ASSERT_TRUE(slots.Write(kWriteSlot, std::string("ab\0c", 4)));
        ASSERT_TRUE(slots.Close(kWriteSlot));
        EXPECT_EQ(ReadFile(dir / name), std::string("ab\0c", 4)) << name;
    }
}

struct OpenFailure {
    const char* what;
    std::string path;  // relative to the temp folder unless absolute or empty
    bool forWriting;
    int number;
};

class FileSlotsOpenFailureTest : public FileSlotsTest,
                                 public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(FileSlotsOpenFailureTest, ReportsTheErrorAndLeavesTheSlotFree) {
    WriteFile(dir / "file.txt", "x");
    std::filesystem::create_directory(dir / "folder");
    const OpenFailure& c = GetParam();
    std::string path = c.path.empty() || c.path.starts_with("/") ? c.path : dir / c.path;
    int before = OpenDescriptorCount();
    Status status = c.forWriting ? slots.OpenForWriting(path, kReadSlot)
                                 : slots.OpenForReading(path, kReadSlot);
    EXPECT_EQ(status.number(), c.number) << c.what << ": " << status.description();
    EXPECT_FALSE(slots.IsOpen(kReadSlot));
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.txt"));  // reading creates nothing
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FileSlotsOpenFailureTest,
    ::testing::Values(OpenFailure{"missing file", "missing.txt", false, 53},
                      OpenFailure{"missing folder", "nofolder/a.txt", false, 76},
                      OpenFailure{"missing folder, writing", "nofolder/a.txt", true, 76},
                      OpenFailure{"file used as a folder", "file.txt/a.txt", false, 76},
                      OpenFailure{"file used as a folder, writing", "file.txt/a.txt", true, 76},
                      OpenFailure{"a folder", "folder", false, 75},
                      OpenFailure{"a folder, writing", "folder", true, 75},
                      OpenFailure{"the root folder", "/", false, 75},
                      OpenFailure{"empty path", "", false, 52},
                      OpenFailure{"empty path, writing", "", true, 52}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(FileSlotsTest, ANamedPipeIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    int before = OpenDescriptorCount();
    EXPECT_EQ(slots.OpenForReading(dir / "pipe", kReadSlot).number(), err::PathFileAccess);
    // Nobody reads the pipe: opening it for writing fails at once.
    EXPECT_FALSE(slots.OpenForWriting(dir / "pipe", kWriteSlot).ok());
    EXPECT_FALSE(slots.IsOpen(kReadSlot));
    EXPECT_FALSE(slots.IsOpen(kWriteSlot));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(FileSlotsTest, APathWithANulNamesNoFileAndTheFileBeforeTheNulIsLeftAlone) {
    // Pasted text can hold a NUL; the system would stop reading the path
    // there and act on foto.zip.
    WriteFile(dir / "foto.zip", "contenuto");
    const std::string cut = dir / "foto.zip" + std::string(1, '\0') + ".000";
    const std::string fresh = dir / "nuovo" + std::string(1, '\0') + "x";

    EXPECT_EQ(slots.OpenForWriting(cut, kWriteSlot).number(), err::FileNotFound);
    EXPECT_EQ(slots.OpenForReading(cut, kReadSlot).number(), err::FileNotFound);
    EXPECT_EQ(slots.CreateReplacement(fresh, kWriteSlot).number(), err::FileNotFound);
    EXPECT_FALSE(slots.IsOpen(kReadSlot));
    EXPECT_FALSE(slots.IsOpen(kWriteSlot));
    EXPECT_FALSE(Exists(SystemFileSystem(), cut));
    EXPECT_FALSE(Exists(SystemFileSystem(), dir / "f*" + std::string(1, '\0') + "x"));

    EXPECT_EQ(ReadFile(dir / "foto.zip"), "contenuto");
    EXPECT_FALSE(std::filesystem::exists(dir / "nuovo"));
}

TEST_F(FileSlotsTest, AFullDiskIsError61) {
    ASSERT_TRUE(slots.OpenForWriting("/dev/full", kWriteSlot));
    Status status = slots.Write(kWriteSlot, "data");
    EXPECT_EQ(status.number(), err::DiskFull);
    EXPECT_EQ(status.description(), "Disco pieno");
    WriteFile(dir / "src", PatternBytes(50000));
    for (CopyMethod method : {CopyMethod::Auto, CopyMethod::ReadWrite}) {
        ASSERT_TRUE(slots.Close(kReadSlot));
        ASSERT_TRUE(slots.OpenForReading(dir / "src", kReadSlot));
        slots.SetCopyMethod(method);
        std::int64_t copied = -1;
        EXPECT_EQ(slots.Copy(kReadSlot, kWriteSlot, 50000, &copied).number(), err::DiskFull);
    }
}

TEST_F(FileSlotsTest, SlotMisuseIsAnError) {
    WriteFile(dir / "a", "x");
    // A number that is no slot, as only a cast can make one.
    EXPECT_EQ(slots.OpenForReading(dir / "a", static_cast<Slot>(3)).number(), err::BadFileName);
    EXPECT_EQ(slots.Write(kWriteSlot, "x").number(), err::BadFileName);  // not open
    ASSERT_TRUE(slots.OpenForReading(dir / "a", kReadSlot));
    EXPECT_EQ(slots.OpenForReading(dir / "a", kReadSlot).number(), err::FileAlreadyOpen);
    EXPECT_TRUE(slots.Close(kWriteSlot));  // closing a free slot does nothing
}

TEST_F(FileSlotsTest, EveryWayOfClosingReleasesTheDescriptors) {
    WriteFile(dir / "a", "x");
    int before = OpenDescriptorCount();
    {
        FileSlots other;
        ASSERT_TRUE(other.OpenForReading(dir / "a", kReadSlot));
        ASSERT_TRUE(other.OpenForWriting(dir / "b", kWriteSlot));
        EXPECT_EQ(OpenDescriptorCount(), before + 2);
        ASSERT_TRUE(other.Close(kReadSlot));
        EXPECT_EQ(OpenDescriptorCount(), before + 1);
        other.CloseAll();
        EXPECT_EQ(OpenDescriptorCount(), before);
        ASSERT_TRUE(other.OpenForReading(dir / "a", kReadSlot));  // a closed slot opens again
        ASSERT_TRUE(other.OpenForWriting(dir / "b", kWriteSlot));
    }  // the destructor closes what is left
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// Room set aside for a file and not written would stay taken, unseen; both
// ways of finishing a file give it back and keep every byte written.
TEST_F(FileSlotsTest, RoomSetAsideAndNotWrittenIsGivenBack) {
    const std::string bytes = PatternBytes(10000);
    for (bool flushFirst : {false, true}) {
        SCOPED_TRACE(flushFirst ? "flushed, then closed" : "closed");
        ASSERT_TRUE(slots.OpenForWriting(dir / "out", kWriteSlot));
        slots.Reserve(kWriteSlot, 64 * 1024 * 1024);
        ASSERT_TRUE(slots.Write(kWriteSlot, bytes));
        if (flushFirst) {
            ASSERT_TRUE(slots.Flush(kWriteSlot));
        }
        ASSERT_TRUE(slots.Close(kWriteSlot));
        struct stat st {};
        ASSERT_EQ(::stat((dir / "out").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 10000);
        EXPECT_LT(static_cast<std::int64_t>(st.st_blocks) * 512, 1024 * 1024);
        EXPECT_TRUE(ReadFile(dir / "out") == bytes);
    }
}

struct CopyCase {
    const char* what;
    std::string source;  // folder of the source file, "" for the temp folder
    CopyMethod method;
};

class FileSlotsCopyTest : public FileSlotsTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(FileSlotsCopyTest, CopiesExactlyAndStopsAtTheEnd) {
    const CopyCase& c = GetParam();
    if (!c.source.empty() && !std::filesystem::is_directory(c.source))
        GTEST_SKIP();
    TempDir sourceDir;
    std::string source = c.source.empty() ? sourceDir / "src" : c.source + "/fettafile-copy-src";
    std::string data = PatternBytes(3 * 1024 * 1024 + 17);
    WriteFile(source, data);
    slots.SetCopyMethod(c.method);
    ASSERT_TRUE(slots.OpenForReading(source, kReadSlot));
    ASSERT_TRUE(slots.OpenForWriting(dir / "dst", kWriteSlot));
    std::string head;
    ASSERT_TRUE(slots.Read(kReadSlot, 5, &head));
    ASSERT_TRUE(slots.Write(kWriteSlot, "HEAD:"));
    std::int64_t copied = 0;
    ASSERT_TRUE(slots.Copy(kReadSlot, kWriteSlot, 1000000, &copied));
    EXPECT_EQ(copied, 1000000);
    // Reads after a copy continue where the copy stopped.
    std::string next;
    ASSERT_TRUE(slots.Read(kReadSlot, 3, &next));
    EXPECT_EQ(next, data.substr(1000005, 3));
    ASSERT_TRUE(slots.Write(kWriteSlot, next));
    ASSERT_TRUE(slots.Copy(kReadSlot, kWriteSlot, 1 << 30, &copied));  // asks for more than is left
    EXPECT_EQ(copied, static_cast<std::int64_t>(data.size()) - 1000008);
    EXPECT_TRUE(slots.AtEnd(kReadSlot));
    slots.CloseAll();
    EXPECT_EQ(ReadFile(dir / "dst"), "HEAD:" + data.substr(5));
    if (!c.source.empty())
        std::filesystem::remove(source);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, FileSlotsCopyTest,
    ::testing::Values(CopyCase{"in-kernel", "", CopyMethod::Auto},
                      CopyCase{"read and write", "", CopyMethod::ReadWrite},
                      // From a memory file system to the disk: another file system.
                      CopyCase{"from tmpfs", "/dev/shm", CopyMethod::Auto}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(FileSlotsTest, CopiesFromFilesTheKernelCannotCopy) {
    // Files under /proc report no size and give nothing to copy_file_range.
    ASSERT_TRUE(slots.OpenForReading("/proc/self/status", kReadSlot));
    ASSERT_TRUE(slots.OpenForWriting(dir / "status", kWriteSlot));
    std::int64_t copied = 0;
    ASSERT_TRUE(slots.Copy(kReadSlot, kWriteSlot, 1 << 20, &copied));
    slots.CloseAll();
    EXPECT_GT(copied, 0);
    EXPECT_EQ(static_cast<std::int64_t>(ReadFile(dir / "status").size()), copied);
}

// --- Writing to the disk in steps ------------------------------------------

using testing::FaultyFileSystem;
using testing::FsOp;
using testing::FsOps;
using testing::Ops;

constexpr std::int64_t kMiB = 1 << 20;

// Writes `mib` MiB through slot 2 in writes of 1 MiB, and closes it.
void WriteMiB(FileSlots& slots, const std::string& path, int mib) {
    ASSERT_TRUE(slots.OpenForWriting(path, kWriteSlot));
    const std::string chunk = PatternBytes(static_cast<std::size_t>(kMiB));
    for (int i = 0; i < mib; ++i)
        ASSERT_TRUE(slots.Write(kWriteSlot, chunk));
    ASSERT_TRUE(slots.Close(kWriteSlot));
}

struct StepCase {
    const char* name;
    FsOps refused;  // the kinds of flush the file system refuses
    int error;
    long starts, waits;  // writeback steps while 20 MiB are written
    long flushesWhileWriting;
    long flushesAtTheEnd;  // the file by its name, and its folder
};

class FileSlotsStepTest : public ::testing::TestWithParam<StepCase> {};

// A system with writeback steps starts each 8 MiB and waits for the step
// before; one without (Windows) flushes the file whole at each step instead;
// a file that takes no flush at all is written as it is, and no failure.
TEST_P(FileSlotsStepTest, FlushesAsFarAsTheSystemAllows) {
    const StepCase& c = GetParam();
    TempDir dir;
    FaultyFileSystem fs;
    fs.FailAlways(c.refused, c.error);
    FileSlots slots(fs);
    WriteMiB(slots, dir / "dati.bin", 20);
    EXPECT_EQ(fs.Calls(Ops(FsOp::StartWriteback)), c.starts);
    EXPECT_EQ(fs.Calls(Ops(FsOp::WaitWriteback)), c.waits);
    EXPECT_EQ(fs.Calls(Ops(FsOp::Flush)), c.flushesWhileWriting);
    std::string failed;
    EXPECT_TRUE(slots.FlushWritten(&failed)) << failed;
    EXPECT_EQ(fs.Calls(Ops(FsOp::Flush)), c.flushesWhileWriting + c.flushesAtTheEnd);
    EXPECT_EQ(ReadFile(dir / "dati.bin").size(), static_cast<std::size_t>(20 * kMiB));
}

INSTANTIATE_TEST_SUITE_P(
    Systems, FileSlotsStepTest,
    ::testing::Values(
        // Steps at 8 and 16 MiB, the rest started at the close.
        StepCase{"WithSteps", 0, 0, 3, 1, 0, 2},
        StepCase{"WithoutSteps", Ops(FsOp::StartWriteback, FsOp::WaitWriteback), ENOSYS, 3, 0, 2,
                 2},
        // Refused at the first step: no more tries, nothing to flush at the end.
        StepCase{"NoFlushAtAll", Ops(FsOp::StartWriteback, FsOp::WaitWriteback, FsOp::Flush),
                 EINVAL, 1, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Files closed are waited for a step behind: once the files closed after one
// hold 8 MiB, and not before; all are flushed at the end, with their folder.
TEST(FileSlotsWrittenTest, ClosedFilesReachTheDiskAStepBehind) {
    TempDir dir;
    FaultyFileSystem fs;
    FileSlots slots(fs);
    std::string failed;
    auto callsOn = [&fs](FsOp op, const std::string& path) {
        long n = 0;
        for (const auto& call : fs.Log())
            n += call.op == op && call.path == path;
        return n;
    };
    for (const char* name : {"a", "b", "c"}) {
        WriteMiB(slots, dir / name, 5);
        ASSERT_TRUE(slots.SettleWritten(&failed));
    }
    EXPECT_EQ(callsOn(FsOp::WaitWriteback, dir / "a"), 1);
    EXPECT_EQ(callsOn(FsOp::WaitWriteback, dir / "b"), 0);
    EXPECT_EQ(fs.Calls(Ops(FsOp::Flush)), 0);
    ASSERT_TRUE(slots.FlushWritten(&failed));
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(callsOn(FsOp::Flush, dir / name), 1) << name;
    EXPECT_EQ(callsOn(FsOp::Flush, dir.path()), 1);

    // Without waiting for bytes alone (Windows), the file is flushed then,
    // and not again.
    fs.Reset();
    fs.FailAlways(Ops(FsOp::StartWriteback, FsOp::WaitWriteback), ENOSYS);
    for (const char* name : {"a", "b", "c"}) {
        WriteMiB(slots, dir / name, 5);
        ASSERT_TRUE(slots.SettleWritten(&failed));
    }
    EXPECT_EQ(callsOn(FsOp::Flush, dir / "a"), 1);
    ASSERT_TRUE(slots.FlushWritten(&failed));
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(callsOn(FsOp::Flush, dir / name), 1) << name;
    fs.ClearFaults();

    // A failure names the file; the files after it are still to be flushed,
    // and a procedure's end forgets them.
    WriteMiB(slots, dir / "d", 1);
    WriteMiB(slots, dir / "e", 1);
    fs.FailNth(Ops(FsOp::Flush), 1, EIO);
    EXPECT_FALSE(slots.FlushWritten(&failed));
    EXPECT_EQ(failed, dir / "d");
    slots.CloseAll();
    fs.Reset();
    ASSERT_TRUE(slots.FlushWritten(&failed));
    EXPECT_EQ(fs.Calls(Ops(FsOp::Flush)), 0);
}

}  // namespace
}  // namespace fettafile
