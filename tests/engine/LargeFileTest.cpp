// A file past 4 GiB split and joined back: lengths, offsets and counts must
// not wrap at 2 or 4 GiB. The file is sparse, with real bytes where the
// 32-bit boundaries fall and at the ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/Engine.h"
#include "engine/PartFormat.h"
#include "tests/support/OutcomeBoxes.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr std::int64_t kPartKb = 8192;  // 8 MiB: 513 parts, within 999
constexpr std::int64_t kPart = kPartKb * 1024;
// 4294998093 bytes: 512 full parts reach exactly 4 GiB, and the remaining 30797 bytes make part
// 512.
constexpr std::int64_t kLength = 4 * kGiB + 3 * 10240 + 77;

void WriteAt(int fd, std::int64_t offset, const std::string& bytes) {
    // A short write fails too. The assertion leaves only this helper, so the test itself goes on.
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
}

// True when both files hold the same bytes, read in large blocks.
bool SameBytes(const std::string& a, const std::string& b) {
    int fa = ::open(a.c_str(), O_RDONLY);
    int fb = ::open(b.c_str(), O_RDONLY);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(4 << 20), bb(4 << 20);
    while (same) {
        ssize_t na = ::read(fa, ba.data(), ba.size());
        ssize_t nb = ::read(fb, bb.data(), bb.size());
        // The order matters: a failed read gives -1, which must be ruled out before it reaches
        // memcmp as a huge size. Files of different length show up as unequal counts.
        same = na == nb && na >= 0 && std::memcmp(ba.data(), bb.data(), na) == 0;
        // Zero from both files is the end, reached with `same` still true.
        if (na <= 0)
            break;
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

TEST(LargeFileTest, SplitsAndJoinsAFileLargerThan4GiB) {
    TempDir dir;
    const std::string file = dir / "grande.bin";
    {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kLength), 0);
        const std::string block = PatternBytes(70000, 11);
        // Later blocks overwrite earlier ones where they overlap: 256 * kPart is 2 GiB, so the
        // fourth starts 5 bytes before that boundary, inside the second. The last ends exactly at
        // kLength and leaves the length unchanged.
        for (std::int64_t at : {std::int64_t{0}, 2 * kGiB - 30000, 4 * kGiB - 50000,
                                256 * kPart - 5, kLength - 70000}) {
            WriteAt(fd, at, block);
        }
        ::close(fd);
    }

    RecordingUiServices ui;
    ASSERT_TRUE(Succeeded(SplitOn(ui, file, kPartKb)));
    EXPECT_EQ(ui.captions.back(), "Terminato");
    // Rounded up over the whole file, not per part: 419433 full chunks and one of 4173 bytes give
    // 419434. The closing caption adds one more.
    const std::int64_t chunks = (kLength + 10239) / 10240;
    EXPECT_EQ(static_cast<std::int64_t>(ui.captions.size()), chunks + 1);

    const std::string stem = dir / "grande.";
    // Parts 255 and 256 meet at 2 GiB, and 511 ends at 4 GiB.
    for (std::int64_t i : {0, 255, 256, 511}) {
        EXPECT_EQ(static_cast<std::int64_t>(fsys::file_size(PartPath(stem, i))), 16 + kPart);
    }
    EXPECT_EQ(static_cast<std::int64_t>(fsys::file_size(PartPath(stem, 512))),
              16 + kLength - 512 * kPart);
    EXPECT_FALSE(fsys::exists(PartPath(stem, 513)));
    std::string header(16, '\0');
    {
        int fd = ::open(PartPath(stem, 512).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::read(fd, header.data(), 16), 16);
        ::close(fd);
    }
    EXPECT_EQ(header, "SPLITIT512513bin");

    // Moved aside so the join has to create the file anew, with the original kept for the
    // comparison.
    fsys::rename(file, dir / "originale");
    ui.Reset();
    ASSERT_TRUE(Succeeded(JoinOn(ui, PartPath(stem, 0))));
    for (std::int64_t i = 0; i <= 512; ++i)
        fsys::remove(PartPath(stem, i));
    ASSERT_EQ(static_cast<std::int64_t>(fsys::file_size(file)), kLength);
    EXPECT_TRUE(SameBytes(file, dir / "originale"));
}

}  // namespace
}  // namespace fettafile::testing
