// Part files that are damaged or made to mislead, joined from real files: a
// name tail that would leave the folder or is no name at all, numbers written
// in every way the number reading accepts, short headers, counts beyond the
// parts there are, links and folders in place of parts. Each ends in the
// program's refusal or failure or in a correct join, and nothing but the
// output changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "engine/Engine.h"
#include "tests/engine/ReliabilitySupport.h"
#include "tests/support/ErrorBoxes.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/OutcomeBoxes.h"
#include "tests/support/RecordingUserInterface.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

// Part 000 holds a whole number of kilobytes, as every split gives it.
const std::string kP0 = PatternBytes(1024, 1);
const std::string kP1 = PatternBytes(1024, 2);
const std::string kP2 = PatternBytes(120, 3);
const std::string kOld = "il file di prima";

std::string Header(const std::string& index, const std::string& count, const std::string& tail) {
    return HeaderBuffer("SPLITIT" + index + count + tail);
}

// A count beyond the three parts makes part 002 one that is not the last,
// and it is shorter than the first.
const Box kPart2TooShort{
    "Il file '{dir}/dati.002' non ha la lunghezza giusta! Contiene 120 byte dopo l'intestazione, "
    "la prima parte 1024: ogni parte tranne l'ultima ne contiene quanti la prima.",
    MbStyle::Ok, kAppTitle};

const std::string kBadTail =
    "Il nome del file da ricomporre, scritto nella prima parte, contiene caratteri non validi in "
    "un nome di file. Il file non è stato ricomposto.";

struct HostileCase {
    const char* name;
    std::function<void(const std::string& parts)> spoil;  // on the folder of the three parts
    std::optional<Box> box;             // the outcome's box, nullopt: done; {dir}: the folder
    std::optional<std::string> output;  // the joined file; nullopt: dati.bin as it was
    std::string outputName = "dati.bin";
};

void Put(const std::string& dir, const std::string& name, const std::string& bytes) {
    WriteFile(dir + "/" + name, bytes);
}

Box Exclamation(const std::string& prompt) {
    return {prompt, MbStyle::Ok | MbStyle::IconExclamation, kAppTitle};
}
Box Plain(const std::string& prompt) {
    return {prompt, MbStyle::Ok, kAppTitle};
}
Box Error(int number) {
    return ErrorBox(number);
}

std::string WithDir(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, dir);
    return text;
}

class HostilePartsTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePartsTest, EndsInItsBoxAndChangesNothingButTheOutput) {
    const HostileCase& c = GetParam();
    TempDir dir;
    const std::string parts = dir / "parti";
    fsys::create_directory(parts);
    Put(parts, "dati.000", Header("000", "003", "bin") + kP0);
    Put(parts, "dati.001", Header("001", "003", "bin") + kP1);
    Put(parts, "dati.002", Header("002", "003", "bin") + kP2);
    Put(parts, "dati.bin", kOld);
    c.spoil(parts);
    const auto outerBefore = Snapshot(dir.path());
    const auto before = Snapshot(parts);
    const int descriptors = OpenDescriptorCount();

    RecordingUiServices ui;
    const Outcome outcome = JoinOn(ui, parts + "/dati.000");

    EXPECT_FALSE(ui.files.IsOpen(kReadSlot));
    EXPECT_FALSE(ui.files.IsOpen(kWriteSlot));
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    if (c.box) {
        EXPECT_EQ(BoxOf(outcome), (Box{WithDir(c.box->prompt, parts), c.box->style, c.box->title}));
    } else {
        EXPECT_TRUE(Succeeded(outcome));
    }

    // Nothing outside the folder of the parts, and in it nothing but the
    // output, has changed.
    EXPECT_EQ(Changes(outerBefore, Snapshot(dir.path())), "");
    auto after = Snapshot(parts);
    std::string expectedChange;
    if (c.output) {
        EXPECT_TRUE(ReadFile(parts + "/" + c.outputName) == *c.output);
        if (!before.count(c.outputName)) {
            expectedChange = "new:" + c.outputName + " ";
        } else if (before.at(c.outputName).rfind(*c.output + "|", 0) != 0) {
            expectedChange = "changed:" + c.outputName + " ";
        }
    }
    EXPECT_EQ(Changes(before, after), expectedChange);
}

const std::string kAll = kP0 + kP1 + kP2;

INSTANTIATE_TEST_SUITE_P(
    Parts, HostilePartsTest,
    ::testing::Values(
        // Name tails that are no part of a file name.
        HostileCase{
            "TailWithBackslash",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "003", "a\\b") + kP0); },
            Exclamation(kBadTail), std::nullopt},
        HostileCase{
            "TailClimbingUp",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "003", "./.") + kP0); },
            Exclamation(kBadTail), std::nullopt},
        HostileCase{"TailWithNul",
                    [](const std::string& d) {
                        Put(d, "dati.000", Header("000", "003", std::string("a\0b", 3)) + kP0);
                    },
                    Exclamation(kBadTail), std::nullopt},
        HostileCase{
            "TailWithControlCharacter",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "003", "a\nb") + kP0); },
            Exclamation(kBadTail), std::nullopt},
        HostileCase{
            "TailWithDelete",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "003", "ab\x7f") + kP0); },
            Exclamation(kBadTail), std::nullopt},
        HostileCase{
            "TailWithUndefinedCodePageByte",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "003", "ab\x81") + kP0); },
            Exclamation(kBadTail), std::nullopt},
        // An accented tail is a name like any other: it comes back as UTF-8.
        HostileCase{
            "TailWithAccent",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "003", "ci\xF2") + kP0); },
            std::nullopt, kAll, "dati.ciò"},
        // Numbers in every form the number reading takes.
        HostileCase{
            "FirstIndexNegative",
            [](const std::string& d) { Put(d, "dati.000", Header("-01", "003", "bin") + kP0); },
            Plain("Questo non è il primo file della sequenza!"), std::nullopt},
        HostileCase{
            "FirstIndexHexZero",
            [](const std::string& d) { Put(d, "dati.000", Header("&H0", "003", "bin") + kP0); },
            std::nullopt, kAll},
        HostileCase{
            "LaterIndexHex",
            [](const std::string& d) { Put(d, "dati.001", Header("&HF", "003", "bin") + kP1); },
            Plain("Il file '{dir}/dati.001' è fuori dalla sequenza!"), std::nullopt},
        HostileCase{
            "LaterIndexHexMatching",
            [](const std::string& d) { Put(d, "dati.002", Header("&H2", "003", "bin") + kP2); },
            std::nullopt, kAll},
        HostileCase{
            "LaterIndexWithExponent",
            [](const std::string& d) { Put(d, "dati.001", Header("1E2", "003", "bin") + kP1); },
            Plain("Il file '{dir}/dati.001' è fuori dalla sequenza!"), std::nullopt},
        HostileCase{
            "LaterIndexInSpaces",
            [](const std::string& d) { Put(d, "dati.001", Header(" 1 ", "003", "bin") + kP1); },
            std::nullopt, kAll},
        HostileCase{
            "LaterIndex999",
            [](const std::string& d) { Put(d, "dati.002", Header("999", "003", "bin") + kP2); },
            Plain("Il file '{dir}/dati.002' è fuori dalla sequenza!"), std::nullopt},
        HostileCase{
            "LaterIndexOverflowing",
            [](const std::string& d) { Put(d, "dati.001", Header("9E9", "003", "bin") + kP1); },
            Error(6), std::nullopt},
        HostileCase{
            "CountHex",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "&HF", "bin") + kP0); },
            kPart2TooShort, std::nullopt},
        HostileCase{
            "CountWithExponent",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "1E2", "bin") + kP0); },
            kPart2TooShort, std::nullopt},
        HostileCase{
            "Count999",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "999", "bin") + kP0); },
            kPart2TooShort, std::nullopt},
        // " 2 " reads 2: the join takes the first two parts, as the header says.
        HostileCase{
            "CountInSpaces",
            [](const std::string& d) { Put(d, "dati.000", Header("000", " 2 ", "bin") + kP0); },
            std::nullopt, kP0 + kP1},
        HostileCase{
            "CountNegative",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "-01", "bin") + kP0); },
            std::nullopt, ""},
        HostileCase{
            "CountOctal",
            [](const std::string& d) { Put(d, "dati.000", Header("000", "&O3", "bin") + kP0); },
            std::nullopt, kAll},
        // Headers cut short: the buffer is padded with spaces.
        HostileCase{"FirstPartOnlyMagic",
                    [](const std::string& d) { Put(d, "dati.000", "SPLITIT"); }, std::nullopt, "",
                    "dati.   "},
        // Its count says 3, but it has lost its payload and part of its header.
        HostileCase{"FirstPartWithoutTail",
                    [](const std::string& d) { Put(d, "dati.000", "SPLITIT000003"); },
                    Plain("Il file '{dir}/dati.000' non ha la lunghezza giusta! È più corto della "
                          "sua intestazione: 13 byte su 16."),
                    "", "dati.   "},
        HostileCase{"LaterPartOfFiveBytes",
                    [](const std::string& d) { Put(d, "dati.001", "SPLIT"); },
                    Plain("Questo non è un file suddiviso! {dir}/dati.001"), std::nullopt},
        HostileCase{"LaterPartEmpty", [](const std::string& d) { Put(d, "dati.002", ""); },
                    Plain("Questo non è un file suddiviso! {dir}/dati.002"), std::nullopt},
        // Things that are not parts, under a part's name.
        HostileCase{"PartLinkedToItself",
                    [](const std::string& d) {
                        fsys::remove(d + "/dati.001");
                        fsys::create_symlink("dati.001", d + "/dati.001");
                    },
                    Error(75), std::nullopt},
        HostileCase{"PartLinkedToAFolder",
                    [](const std::string& d) {
                        fsys::remove(d + "/dati.001");
                        fsys::create_symlink("..", d + "/dati.001");
                    },
                    Error(75), std::nullopt},
        HostileCase{"PartReplacedByAFolder",
                    [](const std::string& d) {
                        fsys::remove(d + "/dati.002");
                        fsys::create_directory(d + "/dati.002");
                    },
                    Error(75), std::nullopt},
        HostileCase{"PartLinkDangling",
                    [](const std::string& d) {
                        fsys::remove(d + "/dati.001");
                        fsys::create_symlink("altrove.001", d + "/dati.001");
                    },
                    Error(53), std::nullopt},
        HostileCase{"PartLinkedToTheFirst",
                    [](const std::string& d) {
                        fsys::remove(d + "/dati.001");
                        fsys::create_symlink("dati.000", d + "/dati.001");
                    },
                    Plain("Il file '{dir}/dati.001' è fuori dalla sequenza!"), std::nullopt},
        HostileCase{"PartIsAnEmptyDevice",
                    [](const std::string& d) {
                        fsys::remove(d + "/dati.001");
                        fsys::create_symlink("/dev/null", d + "/dati.001");
                    },
                    Plain("Questo non è un file suddiviso! {dir}/dati.001"), std::nullopt},
        // An output that is a folder cannot be written; the folder stays.
        HostileCase{"OutputIsAFolder",
                    [](const std::string& d) {
                        fsys::remove(d + "/dati.bin");
                        fsys::create_directory(d + "/dati.bin");
                    },
                    Error(75), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The selected part names itself as the output (tail "000") and says it has
// no parts to join: nothing is to be read, and the part itself must not be
// emptied.
TEST(HostilePartsSingleTest, FirstPartNamingItselfWithCountZeroIsKept) {
    for (const char* count : {"000", "-01"}) {
        SCOPED_TRACE(count);
        TempDir dir;
        const std::string part = Header("000", count, "000") + "abc";
        WriteFile(dir / "p.000", part);
        RecordingUiServices ui;
        const Outcome outcome = JoinOn(ui, dir / "p.000");
        EXPECT_TRUE(HasBox(outcome)) << ::testing::PrintToString(outcome);
        EXPECT_TRUE(ReadFile(dir / "p.000") == part);
    }
}

// A disk that refuses a name: a FAT-formatted stick refuses "?" and ":" in
// names with EINVAL, and a name tail can hold them (the parts were made on
// another disk). The user is told in Italian, as for every other error.
TEST(HostilePartsSingleTest, NameTheDiskRefusesIsToldInItalian) {
    TempDir dir;
    WriteFile(dir / "dati.000", Header("000", "002", "sa?") + kP0);
    WriteFile(dir / "dati.001", Header("001", "002", "sa?") + kP1);
    FaultyFileSystem fs;
    fs.FailNth(Ops(FsOp::Link), 1, EINVAL);  // the naming of the output
    RecordingUiServices ui(fs);
    const Outcome outcome = JoinOn(ui, dir / "dati.000");
    ASSERT_TRUE(fs.Fired());
    EXPECT_EQ(fs.FiredCall().path, dir / "dati.sa?");
    EXPECT_EQ(BoxOf(outcome),
              (Box{"Nome o numero di file non valido", MbStyle::IconExclamation, "Errore #52"}));
}

}  // namespace
}  // namespace fettafile::testing
