// Joining where the joined file already exists, or where its parts and its
// folder are not what they seem: killed at any moment the join leaves only
// whole files; the new file keeps the old one's owner, group, permission
// bits, extended attributes and ACLs as far as the user may set them; a part
// that is the joined file itself is refused; the free-space check counts the
// room the user may really fill; the temporary name is removed only when it
// is ours.
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/Engine.h"
#include "engine/VerifySet.h"
#include "platform/Sha256.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/ReliabilitySupport.h"
#include "tests/support/Mounts.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

const std::string& Data() {
    static const std::string data = PatternBytes(40000, 9);
    return data;
}
const std::string kOld = "il file di prima";

// dati.000 to dati.002 of Data(), in folder.
void WriteDataParts(const std::string& folder) {
    WriteParts(folder + "/dati.", Data(), 16384, "bin");
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<") + std::strerror(errno) + ">"
                 : std::string(value, static_cast<std::size_t>(n));
}

// "ok" for a join that succeeded, else the text of the box its outcome
// shows, ended by a new line.
std::string JoinAndTell(FileSystem& fs, const std::string& first) {
    RecordingUiServices ui(fs);
    const Outcome outcome = JoinOn(ui, first);
    return outcome.IsDone() ? "ok" : BoxOf(outcome).prompt + "\n";
}

// Killed just before each of its file operations in turn, a join over an
// existing file leaves the parts as they were and the old file or the new
// one, whole. The new file has a hidden name of its own only for an instant,
// complete and on disk; only on a file system without unnamed files can a
// hidden, partly written one stay behind.
TEST(JoinKilledTest, LeavesOnlyWholeFiles) {
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed new file" : "no unnamed files");
        TempDir dir;
        WriteDataParts(dir.path());
        const std::string output = dir / "dati.bin";
        auto prepare = [&] {
            for (const std::string& name : NamesIn(dir.path())) {
                if (name.front() == '.')
                    fsys::remove(dir / name);
            }
            WriteFile(output, kOld);
            ::chmod(output.c_str(), 0640);
        };
        auto join = [&](FaultyFileSystem& fs) {
            if (!unnamed)
                fs.FailAlways(Ops(FsOp::OpenUnnamed), EOPNOTSUPP);
            return JoinAndTell(fs, dir / "dati.000");
        };
        prepare();
        const auto before = Snapshot(dir.path());
        const std::string whole = Data() + "|mode:" + std::to_string(0640);
        long calls = 0;
        {
            FaultyFileSystem fs;
            ASSERT_EQ(join(fs), "ok");
            calls = fs.Calls();
        }
        for (long n = 1; n <= calls; ++n) {
            SCOPED_TRACE("killed before call " + std::to_string(n) + " of " +
                         std::to_string(calls));
            prepare();
            pid_t child = ::fork();
            if (child == 0) {
                FaultyFileSystem fs;
                // Calls made to fail count too, but are not seen here.
                fs.beforeCall = [&](const FsCall&) {
                    if (fs.Calls() >= n)
                        ::raise(SIGKILL);
                };
                join(fs);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status));
            auto after = Snapshot(dir.path());
            EXPECT_TRUE(after["dati.bin"] == before.at("dati.bin") || after["dati.bin"] == whole);
            after["dati.bin"] = before.at("dati.bin");
            for (auto it = after.begin(); it != after.end();) {
                if (it->first.rfind(".dati.bin.fettafile-", 0) != 0) {
                    ++it;
                    continue;
                }
                const std::string left = ReadFile(dir / it->first);
                if (unnamed)
                    EXPECT_EQ(it->second, whole) << it->first;
                else
                    EXPECT_TRUE(Data().compare(0, left.size(), left) == 0) << it->first;
                it = after.erase(it);
            }
            EXPECT_EQ(Changes(before, after), "");
            if (HasFailure())
                break;
        }
    }
}

// Who joins over whose file, and what the new file then is. Set-user-ID and
// set-group-ID bits stay only on a file whose owner and group stayed.
TEST(JoinOwnerTest, KeepsOwnerGroupAndModeWhereTheUserMay) {
    const Account nobody = Nobody();
    const Account root{0, 0};
    const Account stranger{4321, 4321};
    struct OwnerCase {
        const char* name;
        Account joiner;
        Account old;
        unsigned oldMode;
        Account expected;
        unsigned expectedMode;
    };
    const OwnerCase cases[] = {
        {"root over another user's set-user-ID file", root, nobody, 04755, nobody, 04755},
        {"root over a set-group-ID file of another group",
         root,
         {0, nobody.gid},
         02750,
         {0, nobody.gid},
         02750},
        {"a user over its own set-user-ID file", nobody, nobody, 04750, nobody, 04750},
        {"a user over another user's file it may write", nobody, stranger, 06777, nobody, 0777},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0777);
        WriteDataParts(dir.path());
        const std::string output = dir / "dati.bin";
        WriteFile(output, kOld);
        ASSERT_EQ(::chown(output.c_str(), c.old.uid, c.old.gid), 0);
        ASSERT_EQ(::chmod(output.c_str(), c.oldMode), 0);

        EXPECT_EQ(
            RunAs(c.joiner, [&] { return JoinAndTell(SystemFileSystem(), dir / "dati.000"); }),
            "ok");

        struct stat st = StatOf(output);
        EXPECT_TRUE(ReadFile(output) == Data());
        EXPECT_EQ(st.st_uid, c.expected.uid);
        EXPECT_EQ(st.st_gid, c.expected.gid);
        EXPECT_EQ(st.st_mode & 07777, c.expectedMode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(NamesIn(dir.path()),
                  (std::vector<std::string>{"dati.000", "dati.001", "dati.002", "dati.bin"}));
    }
}

// An access ACL in the kernel's form: the owner, `user`, the owning group,
// the mask and others.
std::string AclGranting(uid_t user) {
    std::string acl;
    auto put16 = [&](unsigned v) {
        acl += static_cast<char>(v & 0xFF), acl += static_cast<char>(v >> 8);
    };
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            acl += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(2);
    const std::uint32_t none = 0xFFFFFFFF;
    const struct {
        unsigned tag, perm;
        std::uint32_t id;
    } entries[] = {
        {0x01, 6, none}, {0x02, 6, user}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 0, none}};
    for (const auto& e : entries) {
        put16(e.tag);
        put16(e.perm);
        put32(e.id);
    }
    return acl;
}

TEST(JoinOwnerTest, KeepsExtendedAttributesAndAcls) {
    TempDir dir;
    WriteDataParts(dir.path());
    const std::string output = dir / "dati.bin";
    WriteFile(output, kOld);
    ASSERT_EQ(::setxattr(output.c_str(), "user.fettafile", "nota", 4, 0), 0);
    const std::string acl = AclGranting(Nobody().uid);
    ASSERT_EQ(::setxattr(output.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    const std::string aclBefore = Attribute(output, "system.posix_acl_access");
    const unsigned modeBefore = StatOf(output).st_mode & 07777;

    FaultyFileSystem fs;
    ASSERT_EQ(JoinAndTell(fs, dir / "dati.000"), "ok");

    EXPECT_TRUE(ReadFile(output) == Data());
    EXPECT_EQ(Attribute(output, "user.fettafile"), "nota");
    EXPECT_EQ(Attribute(output, "system.posix_acl_access"), aclBefore);
    EXPECT_EQ(StatOf(output).st_mode & 07777, modeBefore);
}

// The joined name gets the new file; another name of the old file keeps the
// old content, as a copy of it would: nothing the user had is lost, and the
// join does not reach past the name it was given.
TEST(JoinOwnerTest, AnotherNameOfTheOldFileKeepsTheOldContent) {
    TempDir dir;
    WriteDataParts(dir.path());
    WriteFile(dir / "dati.bin", kOld);
    fsys::create_hard_link(dir / "dati.bin", dir / "copia.bin");

    FaultyFileSystem fs;
    ASSERT_EQ(JoinAndTell(fs, dir / "dati.000"), "ok");

    EXPECT_TRUE(ReadFile(dir / "dati.bin") == Data());
    EXPECT_EQ(ReadFile(dir / "copia.bin"), kOld);
    EXPECT_EQ(StatOf(dir / "copia.bin").st_nlink, 1u);
}

// Where the folder holds no unnamed files, the new file is made under a
// hidden name of its own; a file someone else made under the name the join
// picked is never taken away.
TEST(JoinFallbackTest, NamedTemporaryFileLeavesOthersFilesAlone) {
    TempDir dir;
    WriteDataParts(dir.path());
    const std::string output = dir / "dati.bin";
    WriteFile(output, kOld);
    FaultyFileSystem fs;
    fs.FailAlways(Ops(FsOp::OpenUnnamed), EOPNOTSUPP);
    std::string strangers;
    fs.beforeCall = [&](const FsCall& call) {
        if (strangers.empty() && call.op == FsOp::Open &&
            call.path.find("/.dati.bin.fettafile-") != std::string::npos) {
            strangers = call.path;
            WriteFile(strangers, "altrui");
        }
    };

    EXPECT_EQ(JoinAndTell(fs, dir / "dati.000"), "ok");

    ASSERT_FALSE(strangers.empty());
    EXPECT_TRUE(ReadFile(output) == Data());
    EXPECT_EQ(ReadFile(strangers), "altrui");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{NameOf(strangers), "dati.000",
                                                             "dati.001", "dati.002", "dati.bin"}));
}

// A file system that keeps no owners or modes (some FUSE ones: a FAT stick,
// a phone) answers that it cannot set them: ENOSYS or EOPNOTSUPP. The joined
// file and the hash file go there all the same, with what it gives every
// file.
TEST(NoModesTest, AFileSystemWithoutOwnersOrModesTakesTheFiles) {
    struct NoModesCase {
        const char* name;
        FsOps refused;
        int error;
        bool old;  // a file under the joined file's name
    };
    const NoModesCase cases[] = {
        {"a new file, no modes", Ops(FsOp::ChangeMode), ENOSYS, false},
        {"over a file, no modes", Ops(FsOp::ChangeMode), EOPNOTSUPP, true},
        {"over a file, neither owners nor modes", Ops(FsOp::ChangeOwner) | Ops(FsOp::ChangeMode),
         ENOSYS, true},
    };
    for (const NoModesCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteDataParts(dir.path());
        if (c.old)
            WriteFile(dir / "dati.bin", kOld);
        FaultyFileSystem fs;
        fs.FailAlways(c.refused, c.error);
        EXPECT_EQ(JoinAndTell(fs, dir / "dati.000"), "ok");
        EXPECT_TRUE(ReadFile(dir / "dati.bin") == Data());
        EXPECT_EQ(NamesIn(dir.path()),
                  (std::vector<std::string>{"dati.000", "dati.001", "dati.002", "dati.bin"}));

        // The split's hash file is made the same way.
        fs.ClearFaults();
        fs.FailAlways(c.refused, c.error);
        RecordingUiServices ui(fs);
        ASSERT_TRUE(Succeeded(SplitOn(ui, dir / "dati.bin", 16, true)));
        EXPECT_TRUE(fsys::exists(dir / "dati.000.sha256"));
        EXPECT_TRUE(VerifySet(ui, dir / "dati.000").good);
    }
}

// A part that turns out, once opened, to be the joined file (through a link,
// or a second name made after the checks) is refused: the join never reads
// what it writes. On a small disk, so that a join that did would soon stop.
TEST(JoinOwnOutputTest, APartThatIsTheJoinedFileIsRefused) {
    MountedFileSystem disk("tmpfs", 2048);
    if (!disk.error().empty())
        GTEST_SKIP() << disk.error();
    const std::string output = disk / "dati.bin";
    const std::string first = disk / "dati.000";
    const std::string second = disk / "dati.001";
    auto refusal = [&](const std::string& part) {
        return "La parte '" + part + "' è lo stesso file del file ricomposto '" + output +
               "' (un collegamento o un secondo nome): la ricomposizione leggerebbe ciò che sta "
               "scrivendo. Rimuovi il collegamento e riprova.\n";
    };

    {
        // A new joined file has no name until it is complete: the link leads
        // nowhere while the join runs, and the part is missing.
        SCOPED_TRACE("a part links to the joined file, still to be made");
        // The joined file would start like part 001.
        const std::string payload = HeaderText(1, 2, "bin") + PatternBytes(1008);
        WriteFile(first, HeaderText(0, 2, "bin") + payload);
        fsys::create_symlink("dati.bin", second);
        FaultyFileSystem fs;
        EXPECT_EQ(JoinAndTell(fs, first), ErrorDescription(err::FileNotFound) + "\n");
        EXPECT_TRUE(ReadFile(output) == payload);
    }
    for (const std::string& name : NamesIn(disk.path()))
        fsys::remove(disk / name);

    {
        SCOPED_TRACE("a part becomes a second name of the file the join replaces");
        WriteDataParts(disk.path());
        const std::string old = HeaderText(1, 3, "bin") + kOld;
        WriteFile(output, old);
        FaultyFileSystem fs;
        RecordingUiServices ui(fs);
        ui.user.onCaption = [&](const std::string& caption) {
            if (caption == "Assembla file : " + second) {
                fsys::remove(second);
                fsys::create_hard_link(output, second);
            }
        };
        const Outcome outcome = JoinOn(ui, first);
        ASSERT_EQ(outcome.kind(), Outcome::Kind::Refused);
        EXPECT_EQ(outcome.prompt() + "\n", refusal(second));
        EXPECT_EQ(ReadFile(output), old);
    }
}

// A user who may write the joined file but not replace it (a folder the user
// may not write; another user's file in a folder with the sticky bit): the
// file is rewritten in place, and only once every part has passed every
// check. A set that fails them leaves the file as it was.
TEST(JoinInPlaceTest, AFileTheUserMayWriteButNotReplaceIsRewrittenInPlace) {
    const Account nobody = Nobody();
    struct Place {
        const char* name;
        unsigned folderMode;  // the folder is root's
        Account owner;        // the file's
        unsigned fileMode;
    };
    const Place places[] = {
        {"a folder the user may not write", 0755, nobody, 0640},
        {"another user's file in a sticky folder", 01777, Account{0, 0}, 0666},
    };
    auto hex = [](const std::string& bytes) {
        Sha256 hash;
        hash.Update(bytes);
        return Sha256::Hex(hash.Finish());
    };
    struct InPlaceCase {
        const char* name;
        std::function<void(const std::string& dir)> spoil;
        std::string told;  // {dir}: the folder
    };
    const InPlaceCase cases[] = {
        {"a whole set", [](const std::string&) {}, "ok"},
        {"a short middle part",
         [](const std::string& d) { fsys::resize_file(d + "/dati.001", 16 + 16383); },
         "Il file '{dir}/dati.001' non ha la lunghezza giusta! Contiene 16383 byte dopo "
         "l'intestazione, la prima parte 16384: ogni parte tranne l'ultima ne contiene quanti la "
         "prima.\n"},
        // Found only by reading the last part whole, before a byte is written.
        {"a flipped byte in the last part, with a hash file",
         [&](const std::string& d) {
             std::string lines;
             for (const char* i : {"000", "001", "002"})
                 lines += hex(ReadFile(d + "/dati." + i)) + "  dati." + i + "\n";
             WriteFile(d + "/dati.000.sha256", lines + hex(Data()) + "  dati.bin\n");
             std::string last = ReadFile(d + "/dati.002");
             last[last.size() - 1] ^= 1;
             WriteFile(d + "/dati.002", last);
         },
         "Il file '{dir}/dati.002' è danneggiato! Il suo SHA-256 non è quello scritto in "
         "'{dir}/dati.000.sha256'.\n"},
    };
    for (const Place& place : places)
        for (const InPlaceCase& c : cases) {
            SCOPED_TRACE(std::string(place.name) + ", " + c.name);
            TempDir dir;
            ::chmod(dir.path().c_str(), place.folderMode);
            WriteDataParts(dir.path());
            const std::string output = dir / "dati.bin";
            WriteFile(output, kOld);
            ASSERT_EQ(::chown(output.c_str(), place.owner.uid, place.owner.gid), 0);
            ::chmod(output.c_str(), place.fileMode);
            c.spoil(dir.path());
            const auto before = NamesIn(dir.path());
            const ino_t inode = StatOf(output).st_ino;

            std::string told =
                RunAs(nobody, [&] { return JoinAndTell(SystemFileSystem(), dir / "dati.000"); });

            std::string expected = c.told;
            for (std::size_t at; (at = expected.find("{dir}")) != std::string::npos;)
                expected.replace(at, 5, dir.path());
            EXPECT_EQ(told, expected);
            EXPECT_TRUE(ReadFile(output) == (expected == "ok" ? Data() : kOld));
            EXPECT_EQ(StatOf(output).st_ino, inode);
            EXPECT_EQ(StatOf(output).st_uid, place.owner.uid);
            EXPECT_EQ(StatOf(output).st_mode & 07777, place.fileMode);
            EXPECT_EQ(NamesIn(dir.path()), before);
        }
}

// On a file system that keeps half its blocks for root, root may join what
// the estimate for other users says does not fit; another user is refused
// before anything is written.
TEST(JoinFreeSpaceTest, RootMayFillTheReservedBlocks) {
    MountedFileSystem disk("ext4", 32 * 1024, "-q -m 50");
    if (!disk.error().empty())
        GTEST_SKIP() << disk.error();
    const std::string data = PatternBytes(8 << 20, 5);
    WriteParts(disk / "dati.", data, 1 << 20, "bin");

    const std::string asNobody =
        RunAs(Nobody(), [&] { return JoinAndTell(SystemFileSystem(), disk / "dati.000"); });
    EXPECT_EQ(
        asNobody.rfind("Spazio su disco insufficiente per il file ricomposto: servono 8,00 MB", 0),
        0u)
        << asNobody;
    EXPECT_FALSE(fsys::exists(disk / "dati.bin"));

    FaultyFileSystem fs;
    EXPECT_EQ(JoinAndTell(fs, disk / "dati.000"), "ok");
    EXPECT_TRUE(ReadFile(disk / "dati.bin") == data);
}

// A file system that compresses cannot tell beforehand what a file will take:
// the check lets the join try, and parts that compress well join on a disk
// whose free blocks are fewer than their bytes.
TEST(JoinFreeSpaceTest, ACompressingFileSystemIsNotJudgedByItsFreeBlocks) {
    MountedFileSystem disk("btrfs", 120 * 1024, "-q", "compress=zstd");
    if (!disk.error().empty())
        GTEST_SKIP() << disk.error();
    const std::string data(64 << 20, '\0');
    WriteParts(disk / "dati.", data, 1 << 20, "bin");
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(disk.path().c_str(), &vfs), 0);
    ASSERT_LT(static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize, data.size());

    // Not as root, whom the free blocks would let through anyway.
    EXPECT_EQ(RunAs(Nobody(), [&] { return JoinAndTell(SystemFileSystem(), disk / "dati.000"); }),
              "ok");
    EXPECT_TRUE(ReadFile(disk / "dati.bin") == data);
}

}  // namespace
}  // namespace fettafile::testing
