/*
 * Runs Win32FileSystem against real files in a temporary folder and checks its answers against
 * what direct Win32 calls set up or see. Most tests write with Put, read back with Get and list
 * with Names; System converts a path when a test calls the Windows API itself. A replacement goes
 * from CreateReplacement through Write to PutInPlace or DiscardReplacement, the last call to use
 * its handle. One test starts this same executable again with an environment variable set, and the
 * initializer of holding then turns that process into the holder of an unfinished replacement
 * before any test runs.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/WideText.h"
#include "platform/win32/Win32FileSystem.h"
#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

using testing::PatternBytes;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The variable that makes this program, started by a test, hold a
// replacement open until it is killed (see HoldReplacement below).
constexpr char kHoldVariable[] = "FETTAFILE_HOLD_REPLACEMENT";

// A failed conversion is recorded but does not end the test, because a fatal ASSERT needs a
// function that returns void.
std::wstring System(const std::string& path) {
    std::wstring system;
    EXPECT_TRUE(SystemPath(path, &system).ok()) << path;
    return system;
}

std::vector<std::string> Names(FileSystem& fs, const std::string& folder) {
    std::vector<std::string> names;
    EXPECT_TRUE(fs.ListFolder(folder, &names).ok());
    // Sorted so that tests can compare with a fixed list; the order in which a folder is listed is
    // no part of what they check.
    std::sort(names.begin(), names.end());
    return names;
}

// Writes bytes into a new file through the port and closes it.
void Put(FileSystem& fs, const std::string& path, const std::string& bytes) {
    FileHandle file = kNoFile;
    // A fatal failure here leaves Put only; the calling test goes on with its next line.
    ASSERT_TRUE(fs.Open(path, OpenMode::Write, &file).ok()) << path;
    std::size_t written = 0;
    ASSERT_TRUE(fs.Write(file, bytes.data(), bytes.size(), &written).ok());
    EXPECT_EQ(written, bytes.size());
    ASSERT_TRUE(fs.Close(file).ok());
}

std::string Get(FileSystem& fs, const std::string& path) {
    FileHandle file = kNoFile;
    // Any failure to open gives this marker, not just an absent file, so a test that needs the
    // reason looks at the Status of Open instead.
    if (!fs.Open(path, OpenMode::Read, &file).ok())
        return "<missing>";
    std::string bytes;
    char chunk[4096];
    // Stops at the end of the file (a read of 0 bytes) or at a failed read. A failure shows up as
    // content that is too short, when the caller compares it. With full chunks, 70000 bytes take
    // 17 reads of 4096, one of 368 and a last one of 0.
    for (std::size_t got = 0; fs.Read(file, chunk, sizeof chunk, &got).ok() && got > 0;)
        bytes.append(chunk, got);
    EXPECT_TRUE(fs.Close(file).ok());
    return bytes;
}

// Another program holding a file open without sharing it.
class Holder {
public:
    // Share mode 0 makes later opens for reading or writing fail even from the same process, so no
    // second program is needed.
    explicit Holder(const std::string& path)
        : handle_(::CreateFileW(System(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr)) {}
    ~Holder() {
        if (ok())
            ::CloseHandle(handle_);
    }
    // The constructor cannot report a failed open, so a test must check this before it relies on
    // the file being held.
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// The test framework builds a new fixture for each test, so every test has its own folder and can
// compare the whole listing.
class Win32FileSystemTest : public ::testing::Test {
protected:
    Win32FileSystem fs;
    TempDir dir;
};

TEST_F(Win32FileSystemTest, NamesOutsideTheCodePageOpenAndList) {
    // Japanese, Turkish, Greek and an emoji: no single code page holds them.
    const std::string name = "dati-\xE6\x97\xA5\xE6\x9C\xAC-\xC4\x9F-\xCE\xA9-\xF0\x9F\x98\x80.bin";
    const std::string bytes = PatternBytes(70000);
    Put(fs, dir / name, bytes);
    EXPECT_EQ(Get(fs, dir / name), bytes);
    // The listing has to return the very bytes that were passed to Open, so the name survives both
    // directions of the UTF-8 conversion.
    EXPECT_EQ(Names(fs, dir.path()), std::vector<std::string>{name});
    FileInfo info;
    ASSERT_TRUE(fs.PathStat(dir / name, &info, true).ok());
    EXPECT_TRUE(info.IsRegular());
    EXPECT_EQ(info.size, 70000);
    EXPECT_FALSE(info.hidden);
}

TEST_F(Win32FileSystemTest, PathsLongerThan260CharactersWork) {
    std::string path = dir.path();
    // Each round adds one folder of about 40 characters, numbered with the length so far. The
    // single names stay short while the whole path passes 400. CreateDirectoryW makes one level at
    // a time, so each parent exists before its child.
    while (path.size() < 400) {
        path += "\\cartella-con-un-nome-piuttosto-lungo-" + std::to_string(path.size());
        ASSERT_TRUE(::CreateDirectoryW(System(path).c_str(), nullptr)) << path;
    }
    const std::string file = path + "/foto.zip";
    ASSERT_GT(file.size(), 260u);
    Put(fs, file, "contenuto");
    EXPECT_EQ(Get(fs, file), "contenuto");
    std::uint64_t room = 0;
    EXPECT_TRUE(fs.FreeSpace(path, &room).ok());
    EXPECT_GT(room, 0u);
    // The replacement lies beside its target under a longer name, so creating it and moving it
    // into place both work beyond the limit too.
    FileHandle replacement = kNoFile;
    ASSERT_TRUE(fs.CreateReplacement(file, &replacement).ok());
    std::size_t written = 0;
    ASSERT_TRUE(fs.Write(replacement, "nuovo", 5, &written).ok());
    ASSERT_TRUE(fs.PutInPlace(replacement, file).ok());
    EXPECT_EQ(Get(fs, file), "nuovo");
    EXPECT_TRUE(fs.Remove(file).ok());
    EXPECT_EQ(Get(fs, file), "<missing>");
}

// The same file under two names (a hard link, another spelling) has one
// identity; another file has another.
TEST_F(Win32FileSystemTest, SameFileBySerialNumberAndIndex) {
    Put(fs, dir / "foto.zip", "uno");
    // The same content as foto.zip, so an identity derived from the bytes would fail the last
    // comparison.
    Put(fs, dir / "altro.zip", "uno");
    // The new name comes first in this call and the existing file second.
    ASSERT_TRUE(::CreateHardLinkW(System(dir / "legame.zip").c_str(),
                                  System(dir / "foto.zip").c_str(), nullptr));
    FileInfo foto, link, spelled, other, open;
    ASSERT_TRUE(fs.PathStat(dir / "foto.zip", &foto, true).ok());
    ASSERT_TRUE(fs.PathStat(dir / "legame.zip", &link, true).ok());
    // Another spelling of foto.zip: a "." step in the middle and capital letters. Both must lead
    // to the same file.
    ASSERT_TRUE(fs.PathStat(dir.path() + "\\.\\FOTO.ZIP", &spelled, true).ok());
    ASSERT_TRUE(fs.PathStat(dir / "altro.zip", &other, true).ok());
    FileHandle file = kNoFile;
    // The identity read from an open handle must equal the one read through a path, or comparing
    // an open file with a named one would not work.
    ASSERT_TRUE(fs.Open(dir / "legame.zip", OpenMode::Read, &file).ok());
    ASSERT_TRUE(fs.FileStat(file, &open).ok());
    EXPECT_TRUE(fs.Close(file).ok());
    EXPECT_EQ(foto.id, link.id);
    EXPECT_EQ(foto.id, spelled.id);
    EXPECT_EQ(foto.id, open.id);
    EXPECT_NE(foto.id, other.id);
    // foto.zip and legame.zip make 2; altro.zip is a file of its own and does not count.
    EXPECT_EQ(foto.links, 2u);
}

// FileShape tells what FileStat tells but the identity, which it leaves zero.
TEST_F(Win32FileSystemTest, TheShapeOfAnOpenFileIsItsDescriptionWithoutIdentity) {
    Put(fs, dir / "foto.zip", PatternBytes(70000));
    ASSERT_TRUE(::CreateHardLinkW(System(dir / "legame.zip").c_str(),
                                  System(dir / "foto.zip").c_str(), nullptr));
    Put(fs, dir / "vuoto.txt", "");
    Put(fs, dir / "nascosto.txt", "abc");
    ASSERT_TRUE(::SetFileAttributesW(System(dir / "nascosto.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    struct Case {
        std::string path;
        FileKind kind;
        // Minus 1 means no fixed size is expected. It is used for the folder, whose size is only
        // compared between FileShape and FileStat.
        std::int64_t size;
        bool hidden;
    };
    const Case cases[] = {
        {dir / "foto.zip", FileKind::Regular, 70000, false},
        {dir / "vuoto.txt", FileKind::Regular, 0, false},
        {dir / "nascosto.txt", FileKind::Regular, 3, true},
        {dir.path(), FileKind::Directory, -1, false},
    };
    for (const Case& c : cases) {
        FileHandle file = kNoFile;
        ASSERT_TRUE(fs.Open(c.path, OpenMode::Read, &file).ok()) << c.path;
        // Both descriptions come from one open handle, so they speak of the same file even if its
        // name were to change hands.
        FileInfo shape, stat;
        EXPECT_TRUE(fs.FileShape(file, &shape).ok()) << c.path;
        EXPECT_TRUE(fs.FileStat(file, &stat).ok()) << c.path;
        EXPECT_TRUE(fs.Close(file).ok());
        EXPECT_EQ(shape.kind, c.kind) << c.path;
        if (c.size >= 0) {
            EXPECT_EQ(shape.size, c.size) << c.path;
        }
        EXPECT_EQ(shape.hidden, c.hidden) << c.path;
        EXPECT_EQ(shape.kind, stat.kind) << c.path;
        EXPECT_EQ(shape.size, stat.size) << c.path;
        EXPECT_EQ(shape.links, stat.links) << c.path;
        EXPECT_EQ(shape.hidden, stat.hidden) << c.path;
        EXPECT_EQ(shape.id, FileId{}) << c.path;
    }
    // Writing through one name changes the file behind both. Opening with Write drops the old
    // content, so 70000 bytes become 5 rather than 5 new bytes over the old start.
    FileHandle file = kNoFile;
    ASSERT_TRUE(fs.Open(dir / "legame.zip", OpenMode::Write, &file).ok());
    std::size_t written = 0;
    ASSERT_TRUE(fs.Write(file, "nuovo", 5, &written).ok());
    FileInfo shape;
    // Asked before Close, so the size must already count what was written through this handle.
    EXPECT_TRUE(fs.FileShape(file, &shape).ok());
    EXPECT_TRUE(fs.Close(file).ok());
    EXPECT_EQ(shape.size, 5);
    EXPECT_EQ(shape.links, 2u);
}

// A file another program holds without sharing: "Autorizzazione negata",
// and nothing the user had changes.
TEST_F(Win32FileSystemTest, AFileHeldByAnotherProgramIsDenied) {
    Put(fs, dir / "foto.zip", "vecchio");
    // Declared inside the test, so the file is let go before the fixture and its folder are
    // destroyed.
    Holder holder(dir / "foto.zip");
    ASSERT_TRUE(holder.ok());
    for (OpenMode mode : {OpenMode::Read, OpenMode::Write, OpenMode::WriteExisting}) {
        FileHandle file = kNoFile;
        const Status status = fs.Open(dir / "foto.zip", mode, &file);
        EXPECT_EQ(status.number(), err::PermissionDenied);
        EXPECT_EQ(status.description(), "Autorizzazione negata");
        EXPECT_EQ(status.fault(), Fault::Denied);
        // A refused open must leave the handle at kNoFile, or a caller could go on to use or close
        // something it never opened.
        EXPECT_EQ(file, kNoFile);
    }
    // Creating and writing the replacement succeeds, since it is a separate file; the held target
    // gets in the way only when its place is to be taken.
    FileHandle replacement = kNoFile;
    ASSERT_TRUE(fs.CreateReplacement(dir / "foto.zip", &replacement).ok());
    std::size_t written = 0;
    ASSERT_TRUE(fs.Write(replacement, "nuovo", 5, &written).ok());
    const Status status = fs.PutInPlace(replacement, dir / "foto.zip");
    EXPECT_EQ(status.number(), err::PermissionDenied);
    EXPECT_EQ(status.description(), "Autorizzazione negata");
    // No DiscardReplacement was called, so a failed PutInPlace has to remove the replacement
    // itself.
    EXPECT_EQ(Names(fs, dir.path()), std::vector<std::string>{"foto.zip"});
    FileInfo info;
    // PathStat still answers while the holder lives, where Get would be denied. The size 7 is the
    // length of "vecchio".
    ASSERT_TRUE(fs.PathStat(dir / "foto.zip", &info, true).ok());
    EXPECT_EQ(info.size, 7);
}

// A device as the file, a part or the output: refused before anything is
// written, with the program's own box.
TEST_F(Win32FileSystemTest, DeviceNamesAreRefusedBeforeAnythingIsWritten) {
    // Bare names, lower case, names with an extension and a console name, each inside an ordinary
    // folder: neither the folder nor the extension makes them plain files.
    for (const char* name : {"CON", "nul", "aux.zip", "COM1", "lpt1.000", "CONOUT$"}) {
        for (OpenMode mode : {OpenMode::Read, OpenMode::Write, OpenMode::CreateNew}) {
            FileHandle file = kNoFile;
            const Status status = fs.Open(dir / name, mode, &file);
            EXPECT_EQ(status.number(), err::BadFileName) << name;
            EXPECT_EQ(status.fault(), Fault::BadName) << name;
            EXPECT_EQ(file, kNoFile);
        }
        FileHandle replacement = kNoFile;
        EXPECT_EQ(fs.CreateReplacement(dir / name, &replacement).fault(), Fault::BadName);
        FileInfo info;
        EXPECT_EQ(fs.PathStat(dir / name, &info, true).fault(), Fault::BadName);
    }
    // Proves that no mode created a file that literally bears one of these names.
    EXPECT_TRUE(Names(fs, dir.path()).empty());
}

// A drive letter that names no drive: "Periferica non disponibile".
TEST_F(Win32FileSystemTest, ADriveThatDoesNotExist) {
    const DWORD drives = ::GetLogicalDrives();
    char letter = 0;
    // Bit 0 of the mask stands for A, so Q is bit 16 and Y bit 24. The first letter whose bit is
    // clear is taken; if all nine are in use the assertion below ends the test.
    for (char c = 'Q'; c <= 'Y' && !letter; ++c) {
        if (!(drives & (1u << (c - 'A'))))
            letter = c;
    }
    ASSERT_NE(letter, 0);
    // In a folder and at the drive's root.
    for (const std::string& path :
         {std::string(1, letter) + ":\\dati\\foto.zip", std::string(1, letter) + ":\\foto.zip"}) {
        FileHandle file = kNoFile;
        for (OpenMode mode : {OpenMode::Read, OpenMode::Write}) {
            const Status status = fs.Open(path, mode, &file);
            // Windows reports an absent drive as a path not found, so the port has to tell this
            // case from a missing folder on a drive that exists.
            EXPECT_EQ(status.number(), err::DeviceUnavailable) << path;
            EXPECT_EQ(status.description(), "Periferica non disponibile");
        }
        FileInfo info;
        EXPECT_EQ(fs.PathStat(path, &info, true).number(), err::DeviceUnavailable) << path;
    }
    std::uint64_t room = 0;
    EXPECT_EQ(fs.FreeSpace(std::string(1, letter) + ":\\", &room).number(), err::DeviceUnavailable);
}

TEST_F(Win32FileSystemTest, MissingFilesAndFoldersAndNamesTaken) {
    FileHandle file = kNoFile;
    // A missing name in an existing folder is NotFound; a missing folder on the way to it is
    // PathNotFound, even when the file was to be created.
    EXPECT_EQ(fs.Open(dir / "manca.zip", OpenMode::Read, &file).fault(), Fault::NotFound);
    EXPECT_EQ(fs.Open(dir / "manca/foto.zip", OpenMode::Write, &file).fault(), Fault::PathNotFound);
    EXPECT_EQ(fs.Open(dir / "manca/foto.zip", OpenMode::Write, &file).number(), err::PathNotFound);
    Put(fs, dir / "foto.zip", "x");
    EXPECT_EQ(fs.Open(dir / "foto.zip", OpenMode::CreateNew, &file).fault(), Fault::Exists);
    // A folder opens for reading and says so; it is no file to write.
    ASSERT_TRUE(fs.Open(dir.path(), OpenMode::Read, &file).ok());
    FileInfo info;
    EXPECT_TRUE(fs.FileStat(file, &info).ok());
    EXPECT_TRUE(info.IsDirectory());
    EXPECT_TRUE(fs.Close(file).ok());
    // A different error from the one for a file held by another program, which is
    // PermissionDenied.
    EXPECT_EQ(fs.Open(dir.path(), OpenMode::Write, &file).number(), err::PathFileAccess);
    EXPECT_EQ(Names(fs, dir.path()), std::vector<std::string>{"foto.zip"});
}

// A replacement is hidden while it is written, gone when discarded, and
// takes the target's place whole: a fresh name, or over an old file whose
// attributes it keeps.
TEST_F(Win32FileSystemTest, ReplacementsTakeThePlaceWhole) {
    FileHandle file = kNoFile;
    ASSERT_TRUE(fs.CreateReplacement(dir / "nuovo.zip", &file).ok());
    std::vector<std::string> names = Names(fs, dir.path());
    ASSERT_EQ(names.size(), 1u);
    // rfind with position 0 tests only the start of the name; what follows the hyphen is left
    // open. The target's own name is not in the folder yet.
    EXPECT_EQ(names[0].rfind(".nuovo.zip.fettafile-", 0), 0u) << names[0];
    FileInfo info;
    ASSERT_TRUE(fs.FileStat(file, &info).ok());
    EXPECT_TRUE(info.hidden);
    fs.DiscardReplacement(file);
    EXPECT_TRUE(Names(fs, dir.path()).empty());

    const std::string bytes = PatternBytes(100000);
    ASSERT_TRUE(fs.CreateReplacement(dir / "nuovo.zip", &file).ok());
    std::size_t written = 0;
    ASSERT_TRUE(fs.Write(file, bytes.data(), bytes.size(), &written).ok());
    ASSERT_TRUE(fs.PutInPlace(file, dir / "nuovo.zip").ok());
    EXPECT_EQ(Names(fs, dir.path()), std::vector<std::string>{"nuovo.zip"});
    EXPECT_EQ(Get(fs, dir / "nuovo.zip"), bytes);
    ASSERT_TRUE(fs.PathStat(dir / "nuovo.zip", &info, true).ok());
    // The hidden attribute belongs to the unfinished file and must be gone once it stands under a
    // new name.
    EXPECT_FALSE(info.hidden);

    Put(fs, dir / "foto.zip", "vecchio contenuto");
    // Hidden is set on the old file here, so after the exchange the attribute has to be there
    // because the target had it, unlike in the case above.
    ASSERT_TRUE(::SetFileAttributesW(System(dir / "foto.zip").c_str(),
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(fs.CreateReplacement(dir / "foto.zip", &file).ok());
    ASSERT_TRUE(fs.Write(file, "nuovo", 5, &written).ok());
    EXPECT_EQ(Get(fs, dir / "foto.zip"), "vecchio contenuto");  // until it is in place
    ASSERT_TRUE(fs.PutInPlace(file, dir / "foto.zip").ok());
    EXPECT_EQ(Get(fs, dir / "foto.zip"), "nuovo");
    EXPECT_EQ(Names(fs, dir.path()), (std::vector<std::string>{"foto.zip", "nuovo.zip"}));
    // Read straight from Windows, so the check does not depend on the port's own view of the
    // attributes.
    const DWORD attributes = ::GetFileAttributesW(System(dir / "foto.zip").c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
}

// The program that holds a replacement, when a test starts it: it writes
// the replacement, says so in a file and waits to be killed.
[[noreturn]] void HoldReplacement(const std::string& target) {
    // Every way out is _Exit, so this process runs no test and no destructors. The codes 3, 5 and
    // 4 tell a failed creation, a failed write or flush and an expired wait apart.
    Win32FileSystem fs;
    FileHandle file = kNoFile;
    if (!fs.CreateReplacement(target, &file).ok())
        std::_Exit(3);
    const std::string bytes(1 << 20, 'n');
    std::size_t written = 0;
    if (!fs.Write(file, bytes.data(), bytes.size(), &written).ok() || !fs.Flush(file).ok())
        std::_Exit(5);
    // Written last: whoever reads "pronto" knows that the replacement exists and its 1 MiB has
    // been written and flushed.
    WriteFile(target + ".pronto", "pronto");
    ::Sleep(60000);
    std::_Exit(4);
}

// Initialized before main, so a process started with the variable never reaches the test runner.
// In an ordinary run the variable is absent and this is just false.
const bool holding = [] {
    if (const char* target = std::getenv(kHoldVariable))
        HoldReplacement(target);
    return false;
}();

// Killed while it writes, the join leaves the old file whole and nothing
// else: the replacement is deleted with the program's last handle.
TEST_F(Win32FileSystemTest, AKilledReplacementLeavesOnlyTheOldFile) {
    Put(fs, dir / "foto.zip", "vecchio");
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The child inherits this environment because CreateProcessW gets no block of its own. The
    // variable is cleared right after the start, before the result is checked, so no later child
    // becomes a holder.
    ASSERT_TRUE(::SetEnvironmentVariableA(kHoldVariable, (dir / "foto.zip").c_str()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it gets a buffer of its own. The quotes
    // keep a program path with spaces together.
    std::wstring command = L"\"" + std::wstring(self) + L"\"";
    const BOOL started = ::CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &process);
    ::SetEnvironmentVariableA(kHoldVariable, nullptr);
    ASSERT_TRUE(started);
    // Waits for the flag for up to 300 rounds of 100 ms, about 30 seconds. Waiting on the process
    // doubles as the pause and ends the loop early if the child exits by itself.
    for (int i = 0; i < 300 && ReadFile(dir / "foto.zip.pronto") != "pronto"; ++i) {
        if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0)
            break;
    }
    ASSERT_EQ(ReadFile(dir / "foto.zip.pronto"), "pronto");
    EXPECT_EQ(Names(fs, dir.path()).size(), 3u);  // the old file, the flag, the replacement
    ::TerminateProcess(process.hProcess, 9);
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The flag has to go, or the folder could never come down to the single name awaited below.
    EXPECT_TRUE(fs.Remove(dir / "foto.zip.pronto").ok());
    // The system may take a moment to close a killed program's handles.
    std::vector<std::string> names;
    // Up to 50 rounds of 100 ms, about 5 seconds, before the last listing is judged.
    for (int i = 0; i < 50; ++i) {
        names = Names(fs, dir.path());
        if (names.size() == 1)
            break;
        ::Sleep(100);
    }
    EXPECT_EQ(names, std::vector<std::string>{"foto.zip"});
    EXPECT_EQ(Get(fs, dir / "foto.zip"), "vecchio");
}

}  // namespace
}  // namespace fettafile
