// The system calls under the POSIX file adapter: a path holding a NUL names
// no file, and no open waits for the other end of a named pipe.
#include "platform/posix/PosixCalls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/Watchdog.h"

namespace fettafile {
namespace {

using testing::FinishesPromptly;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class PosixCallsTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(PosixCallsTest, APathWithANulNamesNoFileAndTheFileBeforeTheNulIsLeftAlone) {
    WriteFile(dir / "foto.zip", "contenuto");
    const std::string cut = dir / "foto.zip" + std::string(1, '\0') + ".000";
    const std::string fresh = dir / "nuovo" + std::string(1, '\0') + "x";

    PosixCalls& fs = SystemPosixCalls();
    PosixStat info;
    std::string target;
    std::vector<std::string> names;
    std::uint64_t room = 0;
    EXPECT_EQ(fs.Open(cut, O_RDONLY, 0), -ENOENT);
    EXPECT_EQ(fs.PathStat(cut, &info, true), -ENOENT);
    EXPECT_EQ(fs.Unlink(cut), -ENOENT);
    EXPECT_EQ(fs.Rename(cut, dir / "altro"), -ENOENT);
    EXPECT_EQ(fs.Rename(dir / "foto.zip", fresh), -ENOENT);
    EXPECT_EQ(fs.ReadLink(cut, &target), -ENOENT);
    EXPECT_EQ(fs.ListFolder(dir.path() + std::string(1, '\0') + "x", &names), -ENOENT);
    EXPECT_EQ(fs.FreeSpace(dir.path() + std::string(1, '\0') + "x", &room), -ENOENT);
    EXPECT_EQ(fs.OpenUnnamed(dir.path() + std::string(1, '\0') + "x", 0600), -ENOENT);
    EXPECT_EQ(fs.ListAttributes(cut, &names), -ENOENT);
    EXPECT_EQ(fs.GetAttribute(cut, "user.x", &target), -ENOENT);

    EXPECT_EQ(ReadFile(dir / "foto.zip"), "contenuto");
    EXPECT_FALSE(std::filesystem::exists(dir / "nuovo"));
    EXPECT_FALSE(std::filesystem::exists(dir / "altro"));
}

TEST_F(PosixCallsTest, OpeningANamedPipeByNameNeverWaits) {
    // The engine's own opens go straight to the file system; none may wait
    // for the pipe's other end.
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    PosixCalls& fs = SystemPosixCalls();
    for (int flags : {O_WRONLY, O_RDONLY, O_RDWR}) {
        SCOPED_TRACE(flags);
        int fd = -1;
        EXPECT_TRUE(FinishesPromptly(pipe, [&] { fd = fs.Open(pipe, flags, 0); }));
        if (fd >= 0)
            fs.Close(fd);
    }
}

}  // namespace
}  // namespace fettafile
