// The in-kernel copy under the slots: bytes go through a pipe in rounds, so a
// destination that stops part way must leave the source offset on the first
// byte it did not take, and nothing may linger in the pipe for the next copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "platform/posix/PosixCalls.h"
#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

using testing::OpenDescriptorCount;
using testing::PatternBytes;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Makes files of this process stop growing at `limit` bytes: a write
// that would pass it is cut short, the next one fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit lower = old_;
        lower.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    struct rlimit old_ {};
    void (*oldSignal_)(int) = nullptr;
};

class KernelCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "src", data);
        in = ::open((dir / "src").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(in, 0);
    }
    void TearDown() override {
        ::close(in);
        fs.FinishCopies();
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
    }

    int descriptors = OpenDescriptorCount();
    TempDir dir;
    PosixCalls& fs = SystemPosixCalls();
    // Several pipe rounds long, and not a whole number of pages.
    const std::string data = PatternBytes(5 * 1024 * 1024 + 333);
    int in = -1;
};

TEST_F(KernelCopyTest, ADestinationThatStopsKeepsTheSourceOffsetExact) {
    int out = ::open((dir / "dst").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    const std::int64_t start = 16;  // where a part's payload starts
    std::int64_t offset = start;
    const std::size_t want = data.size() - start;
    {
        FileSizeLimit limit(1536 * 1024 + 100);
        std::int64_t first = fs.CopyRange(in, &offset, out, want);
        ASSERT_GT(first, 0);
        EXPECT_LT(first, static_cast<std::int64_t>(want));
        EXPECT_EQ(offset, start + first);
        EXPECT_EQ(fs.CopyRange(in, &offset, out, want), -EFBIG);
        EXPECT_EQ(offset, start + first);
    }
    // Once the destination takes bytes again the copy carries on where it
    // stopped, with nothing left over from the round that was cut.
    while (offset < static_cast<std::int64_t>(data.size())) {
        std::int64_t r = fs.CopyRange(in, &offset, out, data.size() - offset);
        ASSERT_GT(r, 0);
    }
    ::close(out);
    EXPECT_TRUE(ReadFile(dir / "dst") == data.substr(start));
}

TEST_F(KernelCopyTest, ADestinationThatRefusesLeavesNothingBehind) {
    // Appending files take no in-kernel copies: the caller falls back.
    int append = ::open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(append, 0);
    std::int64_t offset = 16;
    std::int64_t r = fs.CopyRange(in, &offset, append, 1 << 20);
    EXPECT_TRUE(r == -EINVAL || r == -EBADF) << r;
    EXPECT_EQ(offset, 16);
    ::close(append);
    EXPECT_EQ(ReadFile(dir / "log"), "");

    int out = ::open((dir / "dst").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    while (offset < static_cast<std::int64_t>(data.size())) {
        ASSERT_GT(fs.CopyRange(in, &offset, out, data.size() - offset), 0);
    }
    ::close(out);
    EXPECT_TRUE(ReadFile(dir / "dst") == data.substr(16));
}

}  // namespace
}  // namespace fettafile
