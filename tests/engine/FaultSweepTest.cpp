// Every file operation of a small split and of a small join is made to fail
// in turn, with the errors a real disk gives. Whatever fails, the run ends in
// the "Errore #" failure of that error, closes every file, leaves the split
// file, the parts and an existing output as they were and no stray file
// behind; a run that ends done has done its whole work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "engine/Engine.h"
#include "engine/VerifySet.h"
#include "platform/posix/ErrnoTable.h"
#include "tests/engine/ReliabilitySupport.h"
#include "tests/support/ErrorBoxes.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/OutcomeBoxes.h"
#include "tests/support/RecordingUserInterface.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

constexpr std::size_t kFileSize = 40000;  // three parts of 16 Kb
constexpr std::int64_t kPartKb = 16;
const std::string kOldOutput = "il file di prima, da non perdere";

enum class Job { Split, SplitWithHashes, JoinOverExisting, JoinNew };

struct Scenario {
    const char* name;
    Job job;
    CopyMethod method;
};

struct Fault {
    const char* name;
    FsOps ops;
    int error;
};

const std::string& Data() {
    static const std::string data = PatternBytes(kFileSize, 7);
    return data;
}

bool IsSplit(Job job) {
    return job == Job::Split || job == Job::SplitWithHashes;
}

// One run of the job in a fresh folder, with the fault (if any) armed.
struct JobRun {
    TempDir dir;
    FaultyFileSystem fs;
    RecordingUiServices ui{fs};
    std::string source = dir / "dati.bin";
    std::string first = dir / "dati.000";
    std::map<std::string, std::string> before;
    Outcome outcome = Outcome::Done();
    bool ok = false;
    int descriptorsBefore = 0;
    int descriptorsAfter = 0;

    JobRun(const Scenario& scenario, FsOps ops, long n, int error) {
        if (IsSplit(scenario.job)) {
            WriteFile(source, Data());
        } else {
            WriteParts(dir / "dati.", Data(), kPartKb * 1024, "bin");
            if (scenario.job == Job::JoinOverExisting) {
                WriteFile(source, kOldOutput);
                ::chmod(source.c_str(), 0640);
                // Something for the replacement to keep, besides the mode.
                ::setxattr(source.c_str(), "user.fettafile", "nota", 4, 0);
            }
        }
        before = Snapshot(dir.path());
        ui.files.SetCopyMethod(scenario.method);
        fs.FailNth(ops, n, error);
        descriptorsBefore = OpenDescriptorCount();
        outcome = IsSplit(scenario.job)
                      ? SplitOn(ui, source, kPartKb, scenario.job == Job::SplitWithHashes)
                      : JoinOn(ui, first);
        ok = outcome.IsDone();
        descriptorsAfter = OpenDescriptorCount();
    }
};

// The faults a run must not survive: losing a read, a write, a flush or the
// final rename cannot give a correct result. Faults of the checks made before
// writing (stat, free space, links) may be passed over, and so may a folder
// that cannot be flushed after the rename: then the run must still be right.
bool MustFail(const FsCall& call, const std::string& folder, int error) {
    if (call.path == folder)
        return false;
    // A part written and closed is opened again only to wait for its bytes
    // and flush them: refused for writing, it is opened for reading.
    if (call.op == FsOp::Open && error == EACCES && call.writing && !(call.flags & O_CREAT) &&
        call.path.rfind(folder + "/dati.0", 0) == 0)
        return false;
    switch (call.op) {
        case FsOp::Open:
        case FsOp::Read:
        case FsOp::Write:
        case FsOp::CopyRange:
        case FsOp::Seek:
        case FsOp::Flush:
        case FsOp::StartWriteback:
        case FsOp::WaitWriteback:
        case FsOp::Rename:
        case FsOp::ChangeMode:
        case FsOp::Link:
            return true;
        case FsOp::Close:
            return call.writing;
        default:
            return false;
    }
}

void CheckParts(const std::string& stem) {
    const std::size_t part = kPartKb * 1024;
    const int count = static_cast<int>(kFileSize / part) + 1;
    for (int i = 0; i < count; ++i) {
        std::string expected = PartHeader::Make(i, count, "bin").Bytes() +
                               Data().substr(i * part, std::min(part, kFileSize - i * part));
        EXPECT_TRUE(ReadFile(PartPath(stem, i)) == expected) << "part " << i;
    }
}

class FaultSweepTest : public ::testing::TestWithParam<std::tuple<Scenario, Fault>> {};

TEST_P(FaultSweepTest, EveryFailingOperationEndsCleanly) {
    const auto& [scenario, fault] = GetParam();
    long calls;
    {
        JobRun clean(scenario, fault.ops, 0, 0);
        ASSERT_TRUE(Succeeded(clean.outcome));
        calls = clean.fs.Calls(fault.ops);
    }
    if (calls == 0)
        GTEST_SKIP() << "the run makes no such call";
    for (long n = 1; n <= calls; ++n) {
        JobRun run(scenario, fault.ops, n, fault.error);
        ASSERT_TRUE(run.fs.Fired());
        const FsCall& call = run.fs.FiredCall();
        SCOPED_TRACE(std::string(FsOpName(call.op)) + " #" + std::to_string(n) + " of " +
                     std::to_string(calls) + " on '" + call.path + "'");
        auto after = Snapshot(run.dir.path());
        const Status expected = StatusFromErrno(fault.error);

        EXPECT_FALSE(run.ui.files.IsOpen(kReadSlot));
        EXPECT_FALSE(run.ui.files.IsOpen(kWriteSlot));
        EXPECT_EQ(run.descriptorsAfter, run.descriptorsBefore);

        if (run.ok) {
            EXPECT_FALSE(MustFail(call, run.dir.path(), fault.error))
                << "the fault was passed over";
            if (IsSplit(scenario.job)) {
                CheckParts(run.dir / "dati.");
                EXPECT_EQ(fsys::exists(run.dir / "dati.000.sha256"),
                          scenario.job == Job::SplitWithHashes);
                if (scenario.job == Job::SplitWithHashes) {
                    EXPECT_TRUE(VerifySet(run.ui, run.first).good);
                }
            } else {
                EXPECT_TRUE(ReadFile(run.source) == Data());
            }
        } else {
            ASSERT_EQ(run.outcome.kind(), Outcome::Kind::Failed)
                << ::testing::PrintToString(run.outcome);
            EXPECT_EQ(BoxOf(run.outcome), (Box{expected.description(), MbStyle::IconExclamation,
                                               "Errore #" + std::to_string(expected.number())}));
        }

        // What must hold whatever the outcome: the split file and the parts
        // are only read; only the expected files appear.
        for (auto& [name, content] : run.before) {
            bool output = !IsSplit(scenario.job) && name == "dati.bin";
            if (!output) {
                EXPECT_EQ(after[name], content) << name << " changed";
            }
        }
        for (auto& [name, content] : after) {
            bool expectedName = name == "dati.bin" || name.rfind("dati.00", 0) == 0;
            EXPECT_TRUE(expectedName) << "stray file " << name;
        }
        if (!run.ok && scenario.job == Job::JoinOverExisting) {
            EXPECT_EQ(after["dati.bin"], run.before["dati.bin"]) << "the existing output changed";
        }
        if (!run.ok && scenario.job == Job::JoinNew && after.count("dati.bin")) {
            std::string partial = ReadFile(run.source);
            EXPECT_TRUE(Data().compare(0, partial.size(), partial) == 0)
                << "the output holds bytes that are not the file's";
        }
        if (HasFailure())
            break;  // one detailed failure is enough
    }
    std::printf("fault points: %ld\n", calls);
}

// Creating the join's new file can fail after the file was made (the system
// creates it, then cannot describe it): the failed join must not leave it in
// the user's folder, whether it was made without a name or, on a file system
// without unnamed files, under a hidden name.
TEST(TemporaryFileTest, TemporaryFileIsRemovedWhenItsOpeningFails) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "hidden name");
        TempDir dir;
        WriteParts(dir / "dati.", Data(), kPartKb * 1024, "bin");
        WriteFile(dir / "dati.bin", kOldOutput);
        auto before = Snapshot(dir.path());
        FaultyFileSystem fs;
        if (!unnamed)
            fs.FailAlways(Ops(FsOp::OpenUnnamed), EOPNOTSUPP);
        bool armed = false;
        // The description of the new file just created fails.
        fs.beforeCall = [&](const FsCall& call) {
            const bool creating = unnamed ? call.op == FsOp::OpenUnnamed
                                          : call.op == FsOp::Open &&
                                                call.path.find("/.dati.bin.") != std::string::npos;
            if (!armed && creating) {
                armed = true;
                fs.FailNth(Ops(FsOp::FileStat), 1, EIO);
            }
        };
        RecordingUiServices ui(fs);
        EXPECT_EQ(BoxOf(JoinOn(ui, dir / "dati.000")), ErrorBox(err::DeviceIo));
        EXPECT_TRUE(armed);
        EXPECT_EQ(Changes(before, Snapshot(dir.path())), "");
    }
}

// A fresh join that fails leaves what it joined before the failure under
// the joined name, as long as that can be done cleanly. When naming it fails,
// or a file has come under the name meanwhile, nothing of the join stays (no
// temporary file either), a file under the name keeps its bytes, and the
// failure returned is the one that stopped the join: a missing part.
struct PartialCase {
    const char* name;
    bool unnamed;  // the file system has files without a name
    FsOps ops;     // what fails from the missing part on
    int error;
    bool someoneElses;  // a file comes under the joined name meanwhile
    bool kept;          // the first parts' bytes get the joined name
};

class PartialJoinTest : public ::testing::TestWithParam<PartialCase> {};

TEST_P(PartialJoinTest, WhatAFailedFreshJoinLeaves) {
    const PartialCase& c = GetParam();
    const std::string kTheirs = "il file di qualcun altro";
    TempDir dir;
    WriteParts(dir / "dati.", Data(), kPartKb * 1024, "bin");
    std::filesystem::remove(dir / "dati.002");
    auto before = Snapshot(dir.path());
    FaultyFileSystem fs;
    if (!c.unnamed)
        fs.FailAlways(Ops(FsOp::OpenUnnamed), EOPNOTSUPP);
    bool missingSeen = false;
    bool armed = false;
    fs.beforeCall = [&](const FsCall& call) {
        if (missingSeen && !armed) {
            // The call after the missing part's open, which has failed.
            armed = true;
            if (c.ops)
                fs.FailAlways(c.ops, c.error);
        }
        if (call.op == FsOp::Open && call.path == dir / "dati.002") {
            missingSeen = true;
            if (c.someoneElses)
                WriteFile(dir / "dati.bin", kTheirs);
        }
    };
    RecordingUiServices ui(fs);
    const int descriptors = OpenDescriptorCount();
    const Outcome outcome = JoinOn(ui, dir / "dati.000");
    fs.ClearFaults();
    ASSERT_TRUE(armed);

    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_FALSE(ui.files.IsOpen(kReadSlot));
    EXPECT_FALSE(ui.files.IsOpen(kWriteSlot));
    const Status missing = StatusFromErrno(ENOENT);
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(BoxOf(outcome), (Box{missing.description(), MbStyle::IconExclamation,
                                   "Errore #" + std::to_string(missing.number())}));
    EXPECT_EQ(outcome.about(), "file '" + dir / "dati.002" + "'");
    auto after = Snapshot(dir.path());
    if (c.kept) {
        EXPECT_TRUE(ReadFile(dir / "dati.bin") == Data().substr(0, 2 * kPartKb * 1024));
        after.erase("dati.bin");
    } else if (c.someoneElses) {
        EXPECT_TRUE(ReadFile(dir / "dati.bin") == kTheirs) << "their file was replaced";
        after.erase("dati.bin");
    }
    EXPECT_EQ(Changes(before, after), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartialJoinTest,
    ::testing::Values(
        PartialCase{"Named", true, 0, 0, false, true},
        PartialCase{"NamedFromAHiddenName", false, 0, 0, false, true},
        PartialCase{"NameCannotBeLookedAt", true, Ops(FsOp::PathStat), EACCES, false, false},
        PartialCase{"ModeCannotBeSet", true, Ops(FsOp::ChangeMode), EPERM, false, false},
        PartialCase{"FlushFails", true, Ops(FsOp::Flush), EIO, false, false},
        PartialCase{"LinkFails", true, Ops(FsOp::Link), ENOSPC, false, false},
        PartialCase{"RenameFails", false, Ops(FsOp::Rename), EACCES, false, false},
        PartialCase{"AFileCameUnderTheName", true, 0, 0, true, false},
        PartialCase{"AFileCameUnderTheNameOfAHiddenFile", false, 0, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

const Scenario kScenarios[] = {
    {"SplitKernelCopy", Job::Split, CopyMethod::Auto},
    {"SplitReadWrite", Job::Split, CopyMethod::ReadWrite},
    {"SplitWithHashes", Job::SplitWithHashes, CopyMethod::Auto},
    {"JoinOverExistingKernelCopy", Job::JoinOverExisting, CopyMethod::Auto},
    {"JoinOverExistingReadWrite", Job::JoinOverExisting, CopyMethod::ReadWrite},
    {"JoinNewKernelCopy", Job::JoinNew, CopyMethod::Auto},
    {"JoinNewReadWrite", Job::JoinNew, CopyMethod::ReadWrite},
};

const Fault kFaults[] = {
    {"OpenDenied", Ops(FsOp::Open), EACCES},
    {"OpenMissing", Ops(FsOp::Open), ENOENT},
    {"OpenTooManyFiles", Ops(FsOp::Open), EMFILE},
    {"ReadIo", Ops(FsOp::Read), EIO},
    {"WriteDiskFull", Ops(FsOp::Write), ENOSPC},
    {"WriteIo", Ops(FsOp::Write), EIO},
    {"CopyIo", Ops(FsOp::CopyRange), EIO},
    {"CopyDiskFull", Ops(FsOp::CopyRange), ENOSPC},
    {"SeekIo", Ops(FsOp::Seek), EIO},
    {"CloseIo", Ops(FsOp::Close), EIO},
    {"FlushIo", Ops(FsOp::Flush), EIO},
    {"FlushDiskFull", Ops(FsOp::Flush), ENOSPC},
    {"StartWritebackIo", Ops(FsOp::StartWriteback), EIO},
    {"FileStatIo", Ops(FsOp::FileStat), EIO},
    {"PathStatDenied", Ops(FsOp::PathStat), EACCES},
    {"FreeSpaceIo", Ops(FsOp::FreeSpace), EIO},
    {"ReadLinkIo", Ops(FsOp::ReadLink), EIO},
    {"RenameDenied", Ops(FsOp::Rename), EACCES},
    {"RenameQuotaExceeded", Ops(FsOp::Rename), EDQUOT},
    {"ChangeModeDenied", Ops(FsOp::ChangeMode), EPERM},
    {"UnlinkDenied", Ops(FsOp::Unlink), EACCES},
    {"UnnamedFilesUnsupported", Ops(FsOp::OpenUnnamed), EOPNOTSUPP},
    {"UnnamedFileDenied", Ops(FsOp::OpenUnnamed), EACCES},
    {"LinkDiskFull", Ops(FsOp::Link), ENOSPC},
    {"ChangeOwnerDenied", Ops(FsOp::ChangeOwner), EPERM},
    {"ChangeOwnerIo", Ops(FsOp::ChangeOwner), EIO},
    {"ListAttributesUnsupported", Ops(FsOp::ListAttributes), EOPNOTSUPP},
    {"GetAttributeIo", Ops(FsOp::GetAttribute), EIO},
    {"SetAttributeDenied", Ops(FsOp::SetAttribute), EPERM},
    // Every call in turn, whatever its kind.
    {"AnyCallIo", kAllOps, EIO},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultSweepTest,
                         ::testing::Combine(::testing::ValuesIn(kScenarios),
                                            ::testing::ValuesIn(kFaults)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The kernel may refuse its in-kernel copy at any call (another file system,
// an old kernel): the copy falls back to reads and writes and the result is
// the same, byte for byte.
class CopyRefusalSweepTest : public ::testing::TestWithParam<std::tuple<Scenario, int>> {};

TEST_P(CopyRefusalSweepTest, EveryRefusalFallsBack) {
    const auto& [scenario, error] = GetParam();
    long calls;
    {
        JobRun clean(scenario, Ops(FsOp::CopyRange), 0, 0);
        calls = clean.fs.Calls(Ops(FsOp::CopyRange));
    }
    ASSERT_GT(calls, 0);
    for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE("refusal at copy " + std::to_string(n));
        JobRun run(scenario, Ops(FsOp::CopyRange), n, error);
        EXPECT_TRUE(Succeeded(run.outcome));
        if (scenario.job == Job::Split) {
            CheckParts(run.dir / "dati.");
        } else {
            EXPECT_TRUE(ReadFile(run.source) == Data());
        }
        if (HasFailure())
            break;
    }
    std::printf("fault points: %ld\n", calls);
}

INSTANTIATE_TEST_SUITE_P(Refusals, CopyRefusalSweepTest,
                         ::testing::Combine(::testing::Values(kScenarios[0], kScenarios[3],
                                                              kScenarios[5]),
                                            ::testing::Values(EXDEV, EINVAL, ENOSYS, EOPNOTSUPP)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace fettafile::testing
