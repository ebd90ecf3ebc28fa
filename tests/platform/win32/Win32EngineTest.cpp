#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/VerifySet.h"
#include "tests/platform/win32/WineHelpers.h"
#include "tests/support/OutcomeBoxes.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

using testing::Box;
using testing::BoxOf;
using testing::JoinOn;
using testing::MakeFileNamedLikeADevice;
using testing::MakeFolder;
using testing::MakeHardLink;
using testing::PatternBytes;
using testing::ReadFile;
using testing::RecordingUiServices;
using testing::SplitOn;
using testing::Succeeded;
using testing::TempDir;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    EXPECT_TRUE(SystemFileSystem().ListFolder(folder, &names).ok());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Bytes(const std::string& path) {
    FileHandle file = kNoFile;
    if (!SystemFileSystem().Open(path, OpenMode::Read, &file).ok())
        return "<manca>";
    std::string bytes;
    char chunk[65536];
    std::size_t got = 0;
    while (SystemFileSystem().Read(file, chunk, sizeof chunk, &got).ok() && got > 0)
        bytes.append(chunk, got);
    EXPECT_TRUE(SystemFileSystem().Close(file).ok());
    return bytes;
}

void Put(const std::string& path, const std::string& bytes) {
    FileHandle file = kNoFile;
    ASSERT_TRUE(SystemFileSystem().Open(path, OpenMode::Write, &file).ok()) << path;
    std::size_t written = 0;
    ASSERT_TRUE(SystemFileSystem().Write(file, bytes.data(), bytes.size(), &written).ok());
    EXPECT_TRUE(SystemFileSystem().Close(file).ok());
}

// The "Errore #" box of a failure, with the platform's number and text.
Box ErrorBoxOf(int number, const std::string& text) {
    return {text, MbStyle::IconExclamation, "Errore #" + std::to_string(number)};
}

// The design's road on Windows, with a name no code page holds, in a folder
// past 260 characters: split, then join over the split file still there.
TEST(Win32EngineTest, SplitAndJoinOverTheFileWithAWideNameInALongPath) {
    TempDir dir;
    std::string folder = dir.path();
    while (folder.size() < 300) {
        folder += "\\cartella lunga " + std::to_string(folder.size());
        ASSERT_TRUE(MakeFolder(folder));
    }
    const std::string file = folder + "\\foto-\xE6\x97\xA5\xE6\x9C\xAC-\xC4\x9F.z\xC3\xACp";
    const std::string bytes = PatternBytes(70000);
    Put(file, bytes);
    RecordingUiServices ui;
    // As the window splits: the parts flushed by their names, the hash file
    // written under a hidden name and put in place.
    ASSERT_TRUE(Succeeded(SplitOn(ui, file, 64, true)));
    const std::string stem = folder + "\\foto-\xE6\x97\xA5\xE6\x9C\xAC-\xC4\x9F.";
    // The tail is written in the Western European code page: "zìp".
    EXPECT_EQ(Bytes(stem + "000").substr(0, 16), "SPLITIT000002z\xECp");
    EXPECT_EQ(Bytes(stem + "001").size(), 16u + 70000 - 65536);
    ASSERT_TRUE(Succeeded(JoinOn(ui, stem + "000")));
    EXPECT_TRUE(Bytes(file) == bytes);
    EXPECT_TRUE(VerifySet(ui, stem + "000").hashed);
    // The file, its two parts and their hash file, nothing else.
    EXPECT_EQ(Names(folder).size(), 4u);
}

// A join over a file another program holds: the platform's box with its
// number and Italian text, and the old file as it was.
TEST(Win32EngineTest, JoinOverAFileHeldByAnotherProgram) {
    TempDir dir;
    const std::string bytes = PatternBytes(40000);
    Put(dir / "dati.bin", bytes);
    RecordingUiServices ui;
    ASSERT_TRUE(Succeeded(SplitOn(ui, dir / "dati.bin", 16)));
    const auto held = testing::HoldWithoutSharing(dir / "dati.bin");
    ASSERT_NE(held, 0u);
    const Outcome outcome = JoinOn(ui, dir / "dati.000");
    testing::Release(held);
    EXPECT_EQ(BoxOf(outcome), ErrorBoxOf(70, "Autorizzazione negata"));
    EXPECT_TRUE(Bytes(dir / "dati.bin") == bytes);
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{"dati.000", "dati.001", "dati.002", "dati.bin"}));
}

// A file under a device's name (one another system left there): no part and
// no joined file is written under such a name.
TEST(Win32EngineTest, DeviceNamesAreRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    ASSERT_TRUE(MakeFileNamedLikeADevice(dir.path(), "con.zip"));
    ASSERT_TRUE(MakeFileNamedLikeADevice(dir.path(), "nul.000"));
    const std::vector<std::string> before = Names(dir.path());
    RecordingUiServices ui;
    EXPECT_EQ(BoxOf(SplitOn(ui, dir / "con.zip", 16)),
              ErrorBoxOf(52, "Nome o numero di file non valido"));
    EXPECT_EQ(BoxOf(JoinOn(ui, dir / "nul.000")),
              ErrorBoxOf(52, "Nome o numero di file non valido"));
    EXPECT_EQ(Names(dir.path()), before);
    // Only a \\?\ path reaches them; the temporary folder's removal would not.
    EXPECT_TRUE(testing::RemoveNamedLikeADevice(dir.path(), "con.zip"));
    EXPECT_TRUE(testing::RemoveNamedLikeADevice(dir.path(), "nul.000"));
}

// A part that is the joined file itself through a hard link is refused, and
// the part stays whole.
TEST(Win32EngineTest, APartThatIsTheOutputThroughAHardLink) {
    TempDir dir;
    Put(dir / "dati.bin", PatternBytes(40000));
    RecordingUiServices ui;
    ASSERT_TRUE(Succeeded(SplitOn(ui, dir / "dati.bin", 16)));
    const std::string part = Bytes(dir / "dati.001");
    ASSERT_TRUE(SystemFileSystem().Remove(dir / "dati.bin").ok());
    ASSERT_TRUE(MakeHardLink(dir / "dati.bin", dir / "dati.001"));
    const Outcome outcome = JoinOn(ui, dir / "dati.000");
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_NE(outcome.prompt().find("verrebbe scritto sopra la parte"), std::string::npos)
        << outcome.prompt();
    EXPECT_TRUE(Bytes(dir / "dati.001") == part);
    EXPECT_TRUE(Bytes(dir / "dati.bin") == part);
}

// A drive that does not exist: the platform's own box.
TEST(Win32EngineTest, ADriveThatDoesNotExist) {
    const char drive = testing::MissingDrive();
    ASSERT_NE(drive, 0);
    RecordingUiServices ui;
    EXPECT_EQ(BoxOf(SplitOn(ui, std::string(1, drive) + ":\\dati\\foto.zip", 16)),
              ErrorBoxOf(68, "Periferica non disponibile"));
}

}  // namespace
}  // namespace fettafile
