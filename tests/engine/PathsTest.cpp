// Paths people really have: spaces, accents, quotes, wildcard characters, a
// leading "-", names and paths at the system's length limits. Split and join
// bring the file back byte for byte, or refuse with a clear message before
// writing anything.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/Engine.h"
#include "tests/engine/ReliabilitySupport.h"
#include "tests/support/OutcomeBoxes.h"
#include "tests/support/RecordingUserInterface.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

constexpr std::size_t kSize = 40000;

struct PathCase {
    const char* name;
    std::string folder;  // under the temporary folder; may be empty
    std::string file;
    std::string refusal;  // empty: the round trip must succeed
};

// Splits the file as the window does, with its hash file, then joins it back
// (first over the file itself, as users do, then with the file gone) and
// compares the bytes.
void RoundTrip(const std::string& path, const std::string& data) {
    WriteFile(path, data);
    ASSERT_TRUE(ReadFile(path) == data) << "cannot even write " << path;
    const std::string stem = *Stem(path);
    {
        RecordingUiServices ui;
        ASSERT_TRUE(Succeeded(SplitOn(ui, path, 16, true)));
    }
    for (bool outputExists : {true, false}) {
        SCOPED_TRACE(outputExists ? "joined over the file" : "joined with the file gone");
        if (!outputExists)
            fsys::remove(path);
        RecordingUiServices ui;
        EXPECT_TRUE(Succeeded(JoinOn(ui, PartPath(stem, 0))));
        EXPECT_TRUE(ReadFile(path) == data);
    }
}

class PathsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathsTest, RoundTripsOrRefusesBeforeWriting) {
    const PathCase& c = GetParam();
    TempDir dir;
    std::string folder = dir.path();
    if (!c.folder.empty()) {
        folder += "/" + c.folder;
        fsys::create_directories(folder);
    }
    const std::string path = folder + "/" + c.file;
    const std::string data = PatternBytes(kSize, 11);
    if (c.refusal.empty()) {
        RoundTrip(path, data);
        return;
    }
    WriteFile(path, data);
    auto before = Snapshot(folder);
    RecordingUiServices ui;
    const Outcome outcome = SplitOn(ui, path, 16);
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(BoxOf(outcome), (Box{c.refusal, MbStyle::Ok | MbStyle::IconExclamation, kAppTitle}));
    EXPECT_EQ(Changes(before, Snapshot(folder)), "");
}

const std::string kTailRefusal =
    "Il nome del file termina con caratteri che non si possono registrare nelle parti. Rinomina il "
    "file e riprova.";

INSTANTIATE_TEST_SUITE_P(
    Names, PathsTest,
    ::testing::Values(PathCase{"Spaces", "cartella con spazi", "il mio file.bin", ""},
                      PathCase{"Accents", "Documenti di Niccolò", "perché così è.zip", ""},
                      PathCase{"AccentInTheTail", "", "città", ""},
                      PathCase{"AccentedTailOfTwoByteCharacters", "", "àèìòù", ""},
                      PathCase{"Quotes", "l'archivio", "il \"vero\" file.tar", ""},
                      PathCase{"Wildcards", "stelle*", "stella*domanda?.dat", ""},
                      PathCase{"WildcardInTheTail", "", "tutti.*?*", ""},
                      PathCase{"Brackets", "[quadre]", "{graffe} [x].bin", ""},
                      PathCase{"LeadingDash", "-cartella", "-inizio.bin", ""},
                      PathCase{"LooksLikeAnOption", "", "--help", ""},
                      PathCase{"Hidden", ".nascosta", ".profilo.bin", ""},
                      PathCase{"TrailingSpace", "", "nome.bin ", ""},
                      PathCase{"Cyrillic", "Документы", "файл.txt", ""},
                      PathCase{"Emoji", "", "foto 😀 vacanze.jpg", ""},
                      PathCase{"ThreeCharacters", "", "abc", ""},
                      PathCase{"Dollars", "$HOME", "$(rm -rf).bin", ""},
                      PathCase{"TailOutsideTheCodePage", "", "日本語", kTailRefusal},
                      PathCase{"EmojiInTheTail", "", "vacanze😀", kTailRefusal}),
    [](const auto& info) { return std::string(info.param.name); });

// Characters a file name may hold that the joiner refuses in a name tail (a
// backslash, a control character): the split must refuse such a file before
// writing, or its parts could never be joined back.
TEST(UnjoinableTailTest, SplitRefusesANameTheJoinWouldRefuse) {
    for (const char* name : {"nome\\ab", "nome.a\tb", "nome\n"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir / name;
        const std::string data = PatternBytes(kSize, 16);
        WriteFile(path, data);
        auto before = Snapshot(dir.path());
        RecordingUiServices ui;
        if (const Outcome outcome = SplitOn(ui, path, 16); !outcome.IsDone()) {
            EXPECT_TRUE(HasBox(outcome)) << ::testing::PrintToString(outcome);
            EXPECT_EQ(Changes(before, Snapshot(dir.path())), "");
            continue;
        }
        std::filesystem::remove(path);
        RecordingUiServices join;
        EXPECT_TRUE(Succeeded(JoinOn(join, PartPath(*Stem(path), 0))));
        EXPECT_TRUE(ReadFile(path) == data);
    }
}

// A name of the longest length the system allows, and a path of the longest.
TEST(PathLimitsTest, LongestNameRoundTrips) {
    TempDir dir;
    std::string name(NAME_MAX - 4, 'n');
    name += ".bin";
    RoundTrip(dir / name, PatternBytes(kSize, 12));
}

TEST(PathLimitsTest, LongestNameOfAccentedLettersRoundTrips) {
    TempDir dir;
    std::string name;
    while (name.size() + 2 <= NAME_MAX - 4)
        name += "è";
    name += ".bin";
    RoundTrip(dir / name, PatternBytes(kSize, 13));
}

// Folders nested until the file's path is `length` bytes long, its name
// `nameLength` bytes.
std::string LongPath(const TempDir& dir, std::size_t length, std::size_t nameLength) {
    std::string folder = dir.path();
    while (folder.size() + 1 + nameLength < length) {
        std::size_t room = length - folder.size() - 1 - nameLength - 1;
        std::size_t part = std::min<std::size_t>(room, 200);
        if (part == 0)
            break;
        folder += "/" + std::string(part, 'd');
        ::mkdir(folder.c_str(), 0755);
    }
    std::string name(length - folder.size() - 1 - 4, 'f');
    return folder + "/" + name + ".bin";
}

// The join over an existing file writes a temporary file next to it first,
// whose name is up to 18 bytes longer than the file's when the name is short:
// paths that close to the limit are joined when the file is gone, and over
// the file they either join or fail keeping it whole.
constexpr std::size_t kTemporaryExtra = 18;

TEST(PathLimitsTest, PathJustBelowTheLimitRoundTrips) {
    for (std::size_t nameLength : {5, 200}) {
        SCOPED_TRACE(nameLength);
        TempDir dir;
        const std::string path = LongPath(dir, PATH_MAX - 1 - kTemporaryExtra, nameLength);
        ASSERT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1 - kTemporaryExtra));
        RoundTrip(path, PatternBytes(kSize, 14));
    }
}

TEST(PathLimitsTest, LongestPathRoundTripsOrKeepsTheFile) {
    for (std::size_t nameLength : {5, 200, NAME_MAX}) {
        SCOPED_TRACE(nameLength);
        TempDir dir;
        const std::string path = LongPath(dir, PATH_MAX - 1, nameLength);
        ASSERT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1));
        const std::string data = PatternBytes(kSize, 15);
        WriteFile(path, data);
        {
            RecordingUiServices ui;
            ASSERT_TRUE(Succeeded(SplitOn(ui, path, 16)));
        }
        const std::string first = PartPath(*Stem(path), 0);
        const std::string old = "il file di prima";
        WriteFile(path, old);
        {
            RecordingUiServices ui;
            if (const Outcome outcome = JoinOn(ui, first); !outcome.IsDone()) {
                ASSERT_TRUE(HasBox(outcome)) << ::testing::PrintToString(outcome);
                EXPECT_FALSE(BoxOf(outcome).prompt.empty());
                EXPECT_EQ(ReadFile(path), old);
            } else {
                EXPECT_TRUE(ReadFile(path) == data);
            }
        }
        fsys::remove(path);
        RecordingUiServices ui;
        EXPECT_TRUE(Succeeded(JoinOn(ui, first)));
        EXPECT_TRUE(ReadFile(path) == data);
        auto names = Snapshot(fsys::path(path).parent_path());
        for (auto& [name, content] : names) {
            EXPECT_EQ(name.find(".fettafile-"), std::string::npos) << "temporary file left";
        }
    }
}

}  // namespace
}  // namespace fettafile::testing
