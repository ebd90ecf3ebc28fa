#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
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
    long starts, waits, flushes;  // once 20 MiB are written and flushed
};

class FileSlotsStepTest : public ::testing::TestWithParam<StepCase> {};

// A system with writeback steps starts each 8 MiB and waits for it behind
// the copy, and for the file once closed; one without (Windows) flushes the
// file whole instead; a file that takes no flush at all is written as it
// is, and no failure.
TEST_P(FileSlotsStepTest, FlushesAsFarAsTheSystemAllows) {
    const StepCase& c = GetParam();
    TempDir dir;
    FaultyFileSystem fs;
    fs.FailAlways(c.refused, c.error);
    FileSlots slots(fs);
    WriteMiB(slots, dir / "dati.bin", 20);
    std::string failed;
    EXPECT_TRUE(slots.FlushWritten(&failed)) << failed;
    EXPECT_EQ(fs.Calls(Ops(FsOp::StartWriteback)), c.starts);
    EXPECT_EQ(fs.Calls(Ops(FsOp::WaitWriteback)), c.waits);
    EXPECT_EQ(fs.Calls(Ops(FsOp::Flush)), c.flushes);
    EXPECT_EQ(ReadFile(dir / "dati.bin").size(), static_cast<std::size_t>(20 * kMiB));
}

INSTANTIATE_TEST_SUITE_P(
    Systems, FileSlotsStepTest,
    ::testing::Values(
        // Steps at 8 and 16 MiB, the rest started at the close; each step
        // waited for, then the file; one flush of it, one of its folder.
        StepCase{"WithSteps", 0, 0, 3, 3, 2},
        // Flushed whole at the first step (which learns that the file
        // takes it), then as often as the others flush (not within 20 MiB),
        // once closed, and its folder.
        StepCase{"WithoutSteps", Ops(FsOp::StartWriteback, FsOp::WaitWriteback), ENOSYS, 3, 0, 3},
        // Refused at the first step: no more tries, nothing to flush at the end.
        StepCase{"NoFlushAtAll", Ops(FsOp::StartWriteback, FsOp::WaitWriteback, FsOp::Flush),
                 EINVAL, 1, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Where in the log the calls of a kind on a path are.
std::vector<std::size_t> CallsOn(const FaultyFileSystem& fs, FsOp op, const std::string& path) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < fs.Log().size(); ++i) {
        if (fs.Log()[i].op == op && fs.Log()[i].path == path)
            at.push_back(i);
    }
    return at;
}

// Each file closed is waited for behind the copy, then flushed once: a few
// at a time once they hold enough bytes, the last ones at the end; then
// their folder.
TEST(FileSlotsWrittenTest, ClosedFilesAreWaitedForThenFlushedOnce) {
    TempDir dir;
    FaultyFileSystem fs;
    FileSlots slots(fs);
    std::string failed;
    // Files of 5 MiB: those that first hold kFlushEvery are flushed together
    // behind the copy, the last two at the end.
    std::vector<std::string> names;
    const int files = static_cast<int>((kFlushEvery + 5 * kMiB - 1) / (5 * kMiB)) + 2;
    for (int i = 0; i < files; ++i) {
        names.push_back(dir / ("f" + std::to_string(i)));
        WriteMiB(slots, names.back(), 5);
        ASSERT_TRUE(slots.SettleWritten(&failed)) << failed;
    }
    ASSERT_TRUE(slots.FlushWritten(&failed)) << failed;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto waits = CallsOn(fs, FsOp::WaitWriteback, name);
        const auto flushes = CallsOn(fs, FsOp::Flush, name);
        ASSERT_EQ(waits.size(), 1u);
        ASSERT_EQ(flushes.size(), 1u);
        EXPECT_LT(waits[0], flushes[0]);
    }
    const auto folder = CallsOn(fs, FsOp::Flush, dir.path());
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_GT(folder[0], CallsOn(fs, FsOp::Flush, names.back())[0]);

    // Without waiting for bytes alone (Windows), each file is flushed once
    // all the same.
    fs.Reset();
    fs.FailAlways(Ops(FsOp::StartWriteback, FsOp::WaitWriteback), ENOSYS);
    for (const std::string& name : names)
        WriteMiB(slots, name, 5);
    ASSERT_TRUE(slots.FlushWritten(&failed)) << failed;
    for (const std::string& name : names)
        EXPECT_EQ(CallsOn(fs, FsOp::Flush, name).size(), 1u) << name;
    fs.ClearFaults();
}

struct WrittenFault {
    const char* name;
    FsOp op;
};

class FileSlotsWrittenFaultTest : public ::testing::TestWithParam<WrittenFault> {};

// A file whose bytes cannot be written is named, whether the failure came
// behind the copy or at the end; a procedure's end forgets the files not
// flushed, and what was still to be waited for.
TEST_P(FileSlotsWrittenFaultTest, AFailureNamesItsFile) {
    TempDir dir;
    FaultyFileSystem fs;
    FileSlots slots(fs);
    std::string failed;
    fs.FailNth(Ops(GetParam().op), 1, EIO);
    WriteMiB(slots, dir / "d", 1);
    WriteMiB(slots, dir / "e", 1);
    const Status status = slots.FlushWritten(&failed);
    EXPECT_EQ(status.number(), Status::Error(err::DeviceIo).number());
    EXPECT_EQ(failed, dir / "d");
    slots.CloseAll();
    fs.Reset();
    ASSERT_TRUE(slots.FlushWritten(&failed));
    EXPECT_EQ(fs.Calls(Ops(FsOp::Flush, FsOp::WaitWriteback)), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FileSlotsWrittenFaultTest,
                         ::testing::Values(WrittenFault{"WaitBehindTheCopy", FsOp::WaitWriteback},
                                           WrittenFault{"FlushAtTheEnd", FsOp::Flush}),
                         [](const auto& info) { return std::string(info.param.name); });

// A disk that does not answer holds the copy back once the bytes waiting
// for it reach the limit, not before: the cache never holds more than that
// of the program's bytes on their way.
// The system calls of a disk that does not answer a wait for its bytes
// until the test lets it.
class SlowDiskCalls : public testing::FaultyCalls {
public:
    int WaitWriteback(int fd, std::int64_t offset, std::int64_t length) override {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return answers_; });
        }
        return FaultyCalls::WaitWriteback(fd, offset, length);
    }
    void Answer() {
        std::lock_guard lock(mutex_);
        answers_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool answers_ = false;
};

TEST(FileSlotsWrittenTest, TheCopyWaitsForASlowDisk) {
    TempDir dir;
    SlowDiskCalls calls;
    PosixFileSystem fs(calls);
    FileSlots slots(fs);
    std::atomic<int> written{0};
    const int expected = static_cast<int>(kDiskBehind / (5 * kMiB)) + 1;
    std::thread copy([&] {
        for (int i = 0; i < expected + 3; ++i) {
            WriteMiB(slots, dir / ("g" + std::to_string(i)), 5);
            ++written;
        }
    });
    // 5 MiB files: once more than the limit are on their way, the next one
    // waits until the disk answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (written.load() < expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int beforeTheDisk = written.load();
    calls.Answer();
    copy.join();
    EXPECT_EQ(beforeTheDisk, expected);
    std::string failed;
    EXPECT_TRUE(slots.FlushWritten(&failed)) << failed;
}

}  // namespace
}  // namespace fettafile
