// What a split or a join has written is on the disk before it reports
// success: each file flushed after its last byte, and the names in its
// folder; a flush that fails is a failure like a write that fails, and one
// the file cannot take (a pipe, a device) is none. While the files are
// written their bytes are waited for behind the copy, on a thread of their
// own.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "engine/Engine.h"
#include "engine/HashFile.h"
#include "engine/VerifySet.h"
#include "platform/posix/ErrnoTable.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/ReliabilitySupport.h"
#include "tests/support/Mounts.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

constexpr std::int64_t kMiB = 1 << 20;

bool Writes(const FsCall& call) {
    return call.op == FsOp::Write || (call.op == FsOp::CopyRange && call.writing);
}

// Where in the log the calls on path are.
std::vector<std::size_t> CallsOn(const std::vector<FsCall>& log, const std::string& path,
                                 bool (*kind)(const FsCall&)) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].path == path && kind(log[i]))
            at.push_back(i);
    }
    return at;
}

bool IsFlush(const FsCall& call) {
    return call.op == FsOp::Flush;
}
bool IsWait(const FsCall& call) {
    return call.op == FsOp::WaitWriteback;
}

struct DurableCase {
    const char* name;
    std::int64_t mib;  // the file's size
    std::int64_t kb;   // the part size
    bool hashes;
    CopyMethod method;
};

class DurableSplitTest : public EngineTest, public ::testing::WithParamInterface<DurableCase> {};

// Every part's bytes are waited for and the part flushed after its last
// byte, the folder after every part, and the hash file (made without a name,
// flushed, then named) last. A part longer than a step goes in steps.
TEST_P(DurableSplitTest, EveryFileReachesTheDiskBeforeSuccess) {
    const DurableCase& c = GetParam();
    const std::string data = PatternBytes(static_cast<std::size_t>(c.mib * kMiB), 5);
    WriteFile(Path("dati.bin"), data);
    ui.files.SetCopyMethod(c.method);

    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("dati.bin"), c.kb, c.hashes)));

    const std::vector<FsCall>& log = fs.Log();
    const std::int64_t count = c.mib * 1024 / c.kb + 1;
    std::size_t lastPartFlush = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        SCOPED_TRACE("part " + std::to_string(i));
        const std::string part = Path("dati." + FormatIndex(static_cast<std::int16_t>(i)));
        const auto writes = CallsOn(log, part, Writes);
        const auto flushes = CallsOn(log, part, IsFlush);
        const auto waits = CallsOn(log, part, IsWait);
        ASSERT_FALSE(writes.empty());
        ASSERT_FALSE(flushes.empty()) << "never flushed";
        ASSERT_FALSE(waits.empty()) << "its bytes never waited for";
        EXPECT_GT(flushes.back(), writes.back());
        EXPECT_GT(waits.back(), writes.back());
        lastPartFlush = std::max(lastPartFlush, flushes.back());
    }
    const std::string last = Path("dati." + FormatIndex(static_cast<std::int16_t>(count - 1)));

    // The folder: opened to be flushed after the last part's flush.
    bool folderFlushed = false;
    std::size_t folderFlush = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].op == FsOp::Flush && log[i].path == dir.path() && !log[i].writing &&
            i > lastPartFlush) {
            folderFlushed = true;
            folderFlush = i;
            break;
        }
    }
    EXPECT_TRUE(folderFlushed);

    const std::string hashPath = Path("dati.000.sha256");
    if (c.hashes) {
        // The unnamed file is written, flushed, and only then given its name.
        std::optional<std::size_t> named, flushed, written;
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i].op == FsOp::Link && log[i].path == hashPath)
                named = i;
            if (log[i].writing && log[i].path == dir.path() && log[i].op == FsOp::Flush)
                flushed = i;
            if (log[i].writing && log[i].path == dir.path() && log[i].op == FsOp::Write)
                written = i;
        }
        ASSERT_TRUE(named && flushed && written);
        EXPECT_LT(*written, *flushed);
        EXPECT_LT(*flushed, *named);
        EXPECT_GT(*named, folderFlush);
        EXPECT_EQ(fsys::status(hashPath).permissions(), fsys::status(last).permissions());
        EXPECT_TRUE(VerifySet(ui, Path("dati.000")).good);
    } else {
        EXPECT_FALSE(fsys::exists(hashPath));
    }
    if (c.kb * 1024 > 2 * kFlushStep) {
        EXPECT_GT(fs.Calls(Ops(FsOp::WaitWriteback)), 0) << "no steps in a long part";
    }
    EXPECT_EQ(Payloads(Path("dati.")).size(), static_cast<std::size_t>(count));
}

INSTANTIATE_TEST_SUITE_P(
    Splits, DurableSplitTest,
    ::testing::Values(
        // Parts shorter than a step: each is waited for and flushed by its name.
        DurableCase{"ManySmallParts", 20, 1440, false, CopyMethod::Auto},
        DurableCase{"ManySmallPartsWithHashes", 20, 1440, true, CopyMethod::Auto},
        // Parts longer than two steps: they go to the disk in steps as well.
        DurableCase{"LongPartsInKernel", 20, 18432, false, CopyMethod::Auto},
        DurableCase{"LongPartsReadWrite", 20, 18432, false, CopyMethod::ReadWrite},
        DurableCase{"LongPartsWithHashes", 20, 18432, true, CopyMethod::Auto}),
    [](const auto& info) { return std::string(info.param.name); });

// The joined file is flushed in steps while it is written and once more,
// whole, before it takes its name.
TEST_F(EngineTest, JoinFlushesInStepsThenWhole) {
    const std::string data = PatternBytes(static_cast<std::size_t>(20 * kMiB), 9);
    WriteParts(Path("dati."), data, 18432 * 1024, "bin");
    ASSERT_TRUE(Succeeded(JoinOn(ui, Path("dati.000"))));
    EXPECT_TRUE(ReadFile(Path("dati.bin")) == data);
    // Steps at 8 and 16 MiB, each waited for behind the copy.
    EXPECT_EQ(fs.Calls(Ops(FsOp::StartWriteback)), 2);
    EXPECT_EQ(fs.Calls(Ops(FsOp::WaitWriteback)), 2);
    const std::vector<FsCall>& log = fs.Log();
    std::optional<std::size_t> lastWrite, flush, link;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (Writes(log[i]))
            lastWrite = i;
        if (log[i].op == FsOp::Flush && log[i].writing)
            flush = i;
        if (log[i].op == FsOp::Link && log[i].path == Path("dati.bin"))
            link = i;
    }
    ASSERT_TRUE(lastWrite && flush && link);
    EXPECT_LT(*lastWrite, *flush);
    EXPECT_LT(*flush, *link);
}

enum class Job { Split, SplitWithHashes, Join };

struct FlushFault {
    const char* name;
    Job job;
    FsOps ops;
    int error;
    bool fails;
    // Only calls on this file, when given: "folder" for the parts' folder
    // itself, "hash" for the new hash file (made without a name in that
    // folder).
    const char* on = nullptr;
    // What the failure is about, {dir} for the folder.
    const char* about = nullptr;
    std::int64_t kb = 18432;  // the part size: a first part of more than two steps
    // What it may be about instead: a step is waited for behind the copy, so
    // its failure may be found while the part is copied or as it is closed.
    const char* orAbout = nullptr;
};

class FlushFaultTest : public EngineTest, public ::testing::WithParamInterface<FlushFault> {};

// A flush that fails (an input/output error, a full disk, a quota) fails the
// run with its "Errore #" failure; one the file cannot take is no failure. A failed
// split leaves its parts as a failed write does, and no hash file; a failed
// join leaves the file that was there as it was.
TEST_P(FlushFaultTest, FailsOnlyWhenTheBytesDidNotReachTheDisk) {
    const FlushFault& c = GetParam();
    const std::string data = PatternBytes(static_cast<std::size_t>(20 * kMiB), 3);
    const std::int64_t kb = c.kb;
    if (c.job == Job::Join) {
        WriteParts(Path("dati."), data, kb * 1024, "bin");
        WriteFile(Path("dati.bin"), "il file di prima");
    } else {
        WriteFile(Path("dati.bin"), data);
        WriteFile(Path("dati.000.sha256"), "un file degli hash di prima\n");
    }
    if (c.on) {
        const std::string on = c.on;
        const bool folder = on == "folder" || on == "hash";
        const bool hash = on == "hash";
        const std::string target = folder ? dir.path() : Path(on);
        // The folder's own calls do not write; the new hash file's do.
        fs.failWhen = [&c, target, folder, hash](const FsCall& call) {
            const bool hit =
                (c.ops & Ops(call.op)) && call.path == target && (!folder || call.writing == hash);
            return hit ? c.error : 0;
        };
    } else {
        fs.FailAlways(c.ops, c.error);
    }

    const Outcome outcome = c.job == Job::Join
                                ? JoinOn(ui, Path("dati.000"))
                                : SplitOn(ui, Path("dati.bin"), kb, c.job == Job::SplitWithHashes);

    if (c.fails) {
        const Status expected = StatusFromErrno(c.error);
        ASSERT_EQ(outcome.kind(), Outcome::Kind::Failed) << ::testing::PrintToString(outcome);
        EXPECT_EQ(BoxOf(outcome), (Box{expected.description(), MbStyle::IconExclamation,
                                       "Errore #" + std::to_string(expected.number())}));
        auto expand = [this](std::string about) {
            for (std::size_t at; (at = about.find("{dir}")) != std::string::npos;)
                about.replace(at, 5, dir.path());
            return about;
        };
        if (c.about && c.orAbout) {
            EXPECT_THAT(outcome.about(), ::testing::AnyOf(expand(c.about), expand(c.orAbout)));
        } else if (c.about) {
            EXPECT_EQ(outcome.about(), expand(c.about));
        }
        if (c.job == Job::Join) {
            EXPECT_EQ(ReadFile(Path("dati.bin")), "il file di prima");
        } else {
            EXPECT_TRUE(ReadFile(Path("dati.bin")) == data);
            EXPECT_FALSE(fsys::exists(Path("dati.000.sha256")));
        }
    } else {
        EXPECT_TRUE(Succeeded(outcome));
        if (c.job == Job::Join) {
            EXPECT_TRUE(ReadFile(Path("dati.bin")) == data);
        } else {
            EXPECT_EQ(Payloads(Path("dati.")).size(), 2u);
        }
        EXPECT_EQ(fsys::exists(Path("dati.000.sha256")), c.job == Job::SplitWithHashes);
    }
    for (const std::string& name : Names())
        EXPECT_TRUE(name.rfind("dati.", 0) == 0) << "stray file " << name;
}

constexpr FsOps kAllFlushes = Ops(FsOp::Flush, FsOp::StartWriteback, FsOp::WaitWriteback);

INSTANTIATE_TEST_SUITE_P(
    Faults, FlushFaultTest,
    ::testing::Values(FlushFault{"SplitPartFlushIo", Job::Split, Ops(FsOp::Flush), EIO, true,
                                 "dati.001", "file '{dir}/dati.001'"},
                      FlushFault{"SplitPartReopenDenied", Job::Split, Ops(FsOp::Open), EACCES, true,
                                 "dati.000", "file '{dir}/dati.000'"},
                      FlushFault{"SplitFolderFlushIo", Job::Split, Ops(FsOp::Flush), EIO, true,
                                 "folder", "file '{dir}'"},
                      // A step that fails is a failure of the copy into the part,
                      // or of the part as it is closed.
                      FlushFault{"SplitStepWaitIo", Job::Split, Ops(FsOp::WaitWriteback), EIO, true,
                                 "dati.000", "copiando '{dir}/dati.bin' in '{dir}/dati.000'", 18432,
                                 "file '{dir}/dati.000'"},
                      FlushFault{"SplitStepStartDiskFull", Job::Split, Ops(FsOp::StartWriteback),
                                 ENOSPC, true, "dati.000",
                                 "copiando '{dir}/dati.bin' in '{dir}/dati.000'"},
                      // Parts shorter than a step, the first waited for by its name.
                      FlushFault{"SplitSettleWaitIo", Job::Split, Ops(FsOp::WaitWriteback), EIO,
                                 true, "dati.000", "file '{dir}/dati.000'", 1440},
                      FlushFault{"SplitFlushQuota", Job::SplitWithHashes, Ops(FsOp::Flush), EDQUOT,
                                 true, "dati.000", "file '{dir}/dati.000'"},
                      FlushFault{"HashFileFlushIo", Job::SplitWithHashes, Ops(FsOp::Flush), EIO,
                                 true, "hash", "file '{dir}/dati.000.sha256'"},
                      FlushFault{"HashFileWriteDiskFull", Job::SplitWithHashes, Ops(FsOp::Write),
                                 ENOSPC, true, "hash", "file '{dir}/dati.000.sha256'"},
                      FlushFault{"JoinStepWaitIo", Job::Join, Ops(FsOp::WaitWriteback), EIO, true},
                      FlushFault{"JoinFlushIo", Job::Join, Ops(FsOp::Flush), EIO, true},
                      // Files that take no flush: a pipe, a special file, some mounts.
                      FlushFault{"SplitUnsupported", Job::Split, kAllFlushes, EINVAL, false},
                      FlushFault{"SplitWithHashesUnsupported", Job::SplitWithHashes, kAllFlushes,
                                 EOPNOTSUPP, false},
                      FlushFault{"JoinUnsupported", Job::Join, kAllFlushes, EINVAL, false},
                      FlushFault{"JoinNoSteps", Job::Join,
                                 Ops(FsOp::StartWriteback, FsOp::WaitWriteback), ENOSYS, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A hash file left by an earlier split no longer describes the parts a new
// split writes: the split without hashes removes it, and one with hashes
// puts its own in its place. A split that fails before its end leaves none.
TEST_F(EngineTest, AnEarlierHashFileNeverOutlivesItsParts) {
    const std::string hashPath = Path("dati.000.sha256");
    const std::string data = PatternBytes(40000, 4);
    WriteFile(Path("dati.bin"), data);
    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("dati.bin"), 16, true)));
    const std::string first = ReadFile(hashPath);

    WriteFile(Path("dati.bin"), PatternBytes(40000, 5));
    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("dati.bin"), 16, true)));
    EXPECT_NE(ReadFile(hashPath), first);
    EXPECT_TRUE(VerifySet(ui, Path("dati.000")).good);

    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("dati.bin"), 16)));
    EXPECT_FALSE(fsys::exists(hashPath));

    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("dati.bin"), 16, true)));
    fs.FailNth(Ops(FsOp::Read), 3, EIO);
    EXPECT_EQ(BoxOf(SplitOn(ui, Path("dati.bin"), 16, true)), ErrorBox(err::DeviceIo));
    EXPECT_FALSE(fsys::exists(hashPath));
    EXPECT_EQ(Names(), (std::vector<std::string>{"dati.000", "dati.001", "dati.002", "dati.bin"}));
}

// A hash file that cannot be removed (a folder the user may not change)
// stops the split before a part is written.
TEST_F(EngineTest, AnEarlierHashFileThatCannotBeRemovedStopsTheSplit) {
    WriteFile(Path("dati.bin"), PatternBytes(40000, 4));
    WriteFile(Path("dati.000.sha256"), "di prima\n");
    fs.FailAlways(Ops(FsOp::Unlink), EACCES);
    const Outcome outcome = SplitOn(ui, Path("dati.bin"), 16);
    EXPECT_EQ(BoxOf(outcome), ErrorBox(err::PermissionDenied));
    EXPECT_EQ(outcome.about(), "file '" + Path("dati.000.sha256") + "'");
    EXPECT_EQ(Names(), (std::vector<std::string>{"dati.000.sha256", "dati.bin"}));
}

// A set renamed with one common stem, its hash file alike, joins under the
// new stem with every part checked against the lines of the old names.
TEST_F(EngineTest, ARenamedSetJoinsWithItsHashesChecked) {
    const std::string data = PatternBytes(3 * 16384 + 100, 8);
    WriteFile(Path("foto.zip"), data);
    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("foto.zip"), 16, true)));
    fsys::remove(Path("foto.zip"));
    for (const char* index : {"000", "001", "002", "003"})
        fsys::rename(Path(std::string("foto.") + index), Path(std::string("nuovo") + index));
    fsys::rename(Path("foto.000.sha256"), Path("nuovo000.sha256"));

    ASSERT_TRUE(Succeeded(JoinOn(ui, Path("nuovo000"))));
    EXPECT_TRUE(ReadFile(Path("nuovozip")) == data);
    EXPECT_TRUE(VerifySet(ui, Path("nuovo000")).hashed);

    // One byte changed in a middle part: named, and nothing under the name.
    fsys::remove(Path("nuovozip"));
    std::string middle = ReadFile(Path("nuovo001"));
    middle[1000] ^= 0x20;
    WriteFile(Path("nuovo001"), middle);
    const Outcome outcome = JoinOn(ui, Path("nuovo000"));
    ASSERT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(outcome.prompt(), DamagedPartText(Path("nuovo001"), Path("nuovo000.sha256")));
    EXPECT_FALSE(fsys::exists(Path("nuovozip")));
}

// Parts are created with the user's umask. Ones the user may not write (a
// umask of 0222) or may not read (0444) are the user's own all the same:
// they are waited for and flushed, and the split completes whole.
TEST(SplitUmaskTest, PartsTheUserMayNotWriteOrReadAreFlushedAllTheSame) {
    const Account user = ::geteuid() == 0 ? Nobody() : Account{::geteuid(), ::getegid()};
    const std::string data = PatternBytes(3 * 16384 + 100, 6);
    struct UmaskCase {
        const char* name;
        mode_t umask;
        unsigned mode;  // the parts'
    };
    for (const UmaskCase& c :
         {UmaskCase{"read-only parts", 0222, 0444}, UmaskCase{"write-only parts", 0444, 0222}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0777);
        WriteFile(dir / "dati.bin", data);
        ::chmod((dir / "dati.bin").c_str(), 0644);
        const std::string told = RunAs(user, [&] {
            ::umask(c.umask);
            RecordingUiServices ui(SystemFileSystem());
            const Outcome split = SplitOn(ui, dir / "dati.bin", 16, true);
            return split.IsDone() ? "ok" : "failed\n" + BoxOf(split).prompt;
        });
        EXPECT_EQ(told, "ok");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "dati.001").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
        if (::geteuid() != 0)
            continue;  // what only root may read, only root checks
        fsys::rename(dir / "dati.bin", dir / "originale.bin");
        RecordingUiServices ui(SystemFileSystem());
        ASSERT_TRUE(Succeeded(JoinOn(ui, dir / "dati.000")));
        EXPECT_TRUE(ReadFile(dir / "dati.bin") == data);
    }
}

}  // namespace
}  // namespace fettafile::testing
