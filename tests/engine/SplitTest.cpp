// The splitter against real files: where the parts are cut, what their
// headers say, the captions, every refusal and failure it returns, and files
// that change while they are split.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "engine/Engine.h"
#include "tests/engine/EngineFixture.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

struct LayoutCase {
    const char* name;
    std::int64_t length;
    std::int64_t kb;
    std::int64_t count;                  // written in every header
    std::vector<std::int64_t> payloads;  // of parts 000, 001, ... as written
};

class SplitLayoutTest : public EngineTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SplitLayoutTest, CutsWhereTheChunkRuleSays) {
    const LayoutCase& c = GetParam();
    const std::string data = PatternBytes(static_cast<std::size_t>(c.length), 7);
    WriteFile(Path("foto.zip"), data);

    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("foto.zip"), c.kb)));

    EXPECT_EQ(ui.captions.back(), "Terminato");
    std::vector<std::int64_t> sizes;
    std::string joined;
    for (std::size_t i = 0; i < c.payloads.size(); ++i) {
        std::string part = ReadFile(PartPath(Path("foto."), static_cast<std::int64_t>(i)));
        ASSERT_GE(part.size(), kHeaderLength);
        EXPECT_EQ(part.substr(0, kHeaderLength),
                  HeaderText(static_cast<std::int64_t>(i), c.count, "zip"));
        sizes.push_back(static_cast<std::int64_t>(part.size() - kHeaderLength));
        joined += part.substr(kHeaderLength);
    }
    EXPECT_EQ(sizes, c.payloads);
    EXPECT_TRUE(joined == data);
    // Nothing past the last part.
    EXPECT_FALSE(
        fsys::exists(PartPath(Path("foto."), static_cast<std::int64_t>(c.payloads.size()))));
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SplitLayoutTest,
    ::testing::Values(
        // An exact multiple: the last cut opens a header-only part that the
        // count covers.
        LayoutCase{"Exact65536", 65536, 16, 5, {16384, 16384, 16384, 16384, 0}},
        // 15 bytes short of a full last part: the header pushes it over, and
        // a header-only part past the count (index = count) follows.
        LayoutCase{"Short15", 65521, 16, 4, {16384, 16384, 16384, 16369, 0}},
        LayoutCase{"Short1", 65535, 16, 4, {16384, 16384, 16384, 16383, 0}},
        // 16 bytes short: no extra part.
        LayoutCase{"Short16", 65520, 16, 4, {16384, 16384, 16384, 16368}},
        LayoutCase{"TwoParts20000", 20000, 16, 2, {16384, 3616}},
        LayoutCase{"ThreeParts40000", 40000, 16, 3, {16384, 16384, 7232}},
        LayoutCase{"OneByteOver", 16385, 16, 2, {16384, 1}},
        LayoutCase{"Foto70000", 70000, 64, 2, {65536, 4464}},
        LayoutCase{"Floppy", 1474560 * 2 + 100, 1440, 3, {1474560, 1474560, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitLayoutTest, CaptionsFollowTheChunksOfA40000ByteFile) {
    WriteFile(Path("foto.zip"), PatternBytes(40000));
    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("foto.zip"), 16)));
    EXPECT_EQ(ui.captions,
              (std::vector<std::string>{"Splitta file : 0 (0 Kb)", "Splitta file : 0 (10 Kb)",
                                        "Splitta file : 1 (4 Kb)", "Splitta file : 1 (14 Kb)",
                                        "Terminato"}));
    // Every progress caption is painted at once; "Terminato" waits for the
    // window's own repaint.
    EXPECT_EQ(ui.refreshes, 4);
}

TEST_F(SplitLayoutTest, CaptionsOfManyPartsCountEveryChunk) {
    // 100 chunks; the parts (64 Kb) hold 6.4 chunks each, so the copies and
    // the captions interleave in every way the cut allows.
    WriteFile(Path("big.dat"), PatternBytes(1024000));
    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("big.dat"), 64)));
    ASSERT_EQ(ui.captions.size(), 101u);
    EXPECT_EQ(ui.captions[0], "Splitta file : 0 (0 Kb)");
    EXPECT_EQ(ui.captions[6], "Splitta file : 0 (60 Kb)");
    EXPECT_EQ(ui.captions[7], "Splitta file : 1 (6 Kb)");
    EXPECT_EQ(ui.captions[99], "Splitta file : 15 (30 Kb)");
}

// The captions are handed over as the bytes move, not in a burst after a
// whole part: when a chunk's caption comes, the bytes before the chunk are
// in the parts, and at most one copy run (1 MiB) beyond them. The
// throttled window shows whichever caption comes when its interval has
// passed, so that one must be close to the bytes.
class SplitPaceTest : public EngineTest, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(SplitPaceTest, CaptionsComeAsTheBytesMove) {
    const std::int64_t length = 10 << 20;
    WriteFile(Path("big.dat"), PatternBytes(static_cast<std::size_t>(length)));
    std::vector<std::int64_t> moved;  // payload bytes in the parts at each caption
    ui.user.onCaption = [&](const std::string&) {
        std::int64_t bytes = 0;
        for (const auto& entry : fsys::directory_iterator(dir.path())) {
            if (entry.path().filename() != "big.dat")
                bytes += std::max<std::int64_t>(0, entry.file_size() - 16);
        }
        moved.push_back(bytes);
    };

    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("big.dat"), GetParam())));

    ASSERT_EQ(moved.size(), static_cast<std::size_t>(length / kChunk + 1));
    for (std::size_t i = 0; i + 1 < moved.size(); ++i) {
        const std::int64_t offset = static_cast<std::int64_t>(i) * kChunk;
        ASSERT_GE(moved[i], offset) << ui.captions[i];
        ASSERT_LE(moved[i], offset + (1 << 20) + kChunk) << ui.captions[i];
    }
}

// Parts smaller than a copy run, and larger.
INSTANTIATE_TEST_SUITE_P(PartSizes, SplitPaceTest, ::testing::Values(720, 1440, 4096));

struct NameCase {
    const char* name;
    const char* file;
    const char* firstPart;
    const char* tail;
};

class SplitNamingTest : public EngineTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SplitNamingTest, SwapsTheLastThreeCharacters) {
    const NameCase& c = GetParam();
    WriteFile(Path(c.file), PatternBytes(20000));
    ASSERT_TRUE(Succeeded(SplitOn(ui, Path(c.file), 16)));
    std::string first = ReadFile(Path(c.firstPart));
    ASSERT_GE(first.size(), kHeaderLength);
    EXPECT_EQ(first.substr(0, kHeaderLength), std::string("SPLITIT000002") + c.tail);

    // The join rebuilds the name from the tail.
    fsys::remove(Path(c.file));
    ASSERT_TRUE(Succeeded(JoinOn(ui, Path(c.firstPart))));
    EXPECT_TRUE(ReadFile(Path(c.file)) == PatternBytes(20000));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplitNamingTest,
    ::testing::Values(NameCase{"Extension", "foto.zip", "foto.000", "zip"},
                      NameCase{"LongExtension", "relazione.html", "relazione.h000", "tml"},
                      NameCase{"NoExtension", "LEGGIMI", "LEGG000", "IMI"},
                      // Accented letters are one character each and one byte
                      // in the header.
                      NameCase{"Accented", "perché.città", "perché.ci000", "tt\xE0"},
                      NameCase{"Spaces", "a b c", "a 000", "b c"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every refusal the splitter returns instead of splitting, as the box the
// user sees: the file is left as it was and no part is written.
struct RefusalCase {
    const char* name;
    const char* file;
    std::int64_t length;
    std::int64_t kb;
    Box box;
    bool startsLikeAPart = false;  // the file opens with the magic "SPLITIT"
};

class SplitRefusalTest : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SplitRefusalTest, ShowsItsBoxAndWritesNothing) {
    const RefusalCase& c = GetParam();
    std::string data = PatternBytes(static_cast<std::size_t>(c.length));
    if (c.startsLikeAPart)
        data.replace(0, 7, "SPLITIT");
    WriteFile(Path(c.file), data);

    const Outcome outcome = SplitOn(ui, Path(c.file), c.kb);

    Box box = c.box;
    if (auto at = box.prompt.find("{dir}"); at != std::string::npos) {
        box.prompt.replace(at, 5, dir.path());
    }
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(BoxOf(outcome), box);
    EXPECT_TRUE(ui.captions.empty());
    EXPECT_TRUE(ui.writing.empty());
    EXPECT_EQ(Names(), std::vector<std::string>{c.file});
    EXPECT_TRUE(ReadFile(Path(c.file)) == data);
}

const MbStyle kOwnRefusal = MbStyle::Ok | MbStyle::IconExclamation;
const char* const kUnjoinableTail =
    "Il nome del file termina con caratteri che non si possono usare nel nome del file "
    "ricomposto (una barra rovesciata o un carattere di controllo): le parti non si potrebbero "
    "riunire. Rinomina il file e riprova.";

INSTANTIATE_TEST_SUITE_P(
    Boxes, SplitRefusalTest,
    ::testing::Values(
        RefusalCase{"ExactlyOnePart",
                    "foto.zip",
                    16384,
                    16,
                    {"Questo file è più piccolo della grandezza in cui va suddiviso!",
                     MbStyle::IconExclamation, "Grandezza file"}},
        RefusalCase{"SmallerThanOnePart",
                    "foto.zip",
                    100,
                    16,
                    {"Questo file è più piccolo della grandezza in cui va suddiviso!",
                     MbStyle::IconExclamation, "Grandezza file"}},
        RefusalCase{"AlreadySplit",
                    "foto.000",
                    40000,
                    16,
                    {"Il file è già stato suddiviso!", MbStyle::Ok, kAppTitle},
                    true},
        // Its name is the name of its own part 001, or of the header-only
        // part that follows a last part 15 bytes short.
        RefusalCase{"NameOfOwnPart",
                    "archivio.001",
                    40000,
                    16,
                    {"Il file da suddividere verrebbe sovrascritto dalla parte '{dir}/"
                     "archivio.001', che ha il suo stesso nome o è un collegamento ad esso. "
                     "Rinomina il file e riprova.",
                     kOwnRefusal, kAppTitle}},
        RefusalCase{"NameOfExtraHeaderOnlyPart",
                    "archivio.004",
                    65521,
                    16,
                    {"Il file da suddividere verrebbe sovrascritto dalla parte '{dir}/"
                     "archivio.004', che ha il suo stesso nome o è un collegamento ad esso. "
                     "Rinomina il file e riprova.",
                     kOwnRefusal, kAppTitle}},
        RefusalCase{"MoreThan999Parts",
                    "grande.bin",
                    999 * 10240,
                    10,
                    {"Il file andrebbe suddiviso in 1000 parti, ma il massimo è 999. Scegli una "
                     "grandezza maggiore.",
                     kOwnRefusal, kAppTitle}},
        RefusalCase{"TailNotInCodePage",
                    "dati.日本語",
                    40000,
                    16,
                    {"Il nome del file termina con caratteri che non si possono registrare nelle "
                     "parti. Rinomina il file e riprova.",
                     kOwnRefusal, kAppTitle}},
        // Names the join could not give back: the tail holds a character
        // the joiner refuses in a file name.
        RefusalCase{
            "TailWithABackslash", "nome\\ab", 40000, 16, {kUnjoinableTail, kOwnRefusal, kAppTitle}},
        RefusalCase{"TailWithAControlCharacter",
                    "nome.a\tb",
                    40000,
                    16,
                    {kUnjoinableTail, kOwnRefusal, kAppTitle}},
        RefusalCase{"NameShorterThanThree",
                    "ab",
                    40000,
                    16,
                    {"Il nome del file è troppo corto per essere suddiviso: servono almeno tre "
                     "caratteri dopo l'ultima barra del percorso. Rinomina il file e riprova.",
                     kOwnRefusal, kAppTitle}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, SplitOfAMissingFileFails) {
    const Outcome outcome = SplitOn(ui, Path("manca.zip"), 16);
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(BoxOf(outcome), ErrorBox(err::FileNotFound));
    EXPECT_EQ(outcome.about(), "file '" + Path("manca.zip") + "'");
    EXPECT_TRUE(ui.writing.empty());
    EXPECT_TRUE(Names().empty());
}

// A name of fewer than three characters has no stem: without a folder
// ("ab") as with one ("./ab"), the split refuses it in the same words, and
// neither the splitter nor the join ever gets a path it cannot name.
TEST_F(EngineTest, SplitOfANameShorterThanThreeIsRefusedWithOrWithoutAFolder) {
    WriteFile(Path("ab"), PatternBytes(40000));
    WriteFile(Path("é"), PatternBytes(40000));
    const Box tooShort{
        "Il nome del file è troppo corto per essere suddiviso: servono almeno tre caratteri "
        "dopo l'ultima barra del percorso. Rinomina il file e riprova.",
        MbStyle::Ok | MbStyle::IconExclamation, kAppTitle};
    const fsys::path before = fsys::current_path();
    fsys::current_path(dir.path());
    for (const char* name : {"ab", "./ab", "é"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(BoxOf(SplitOn(ui, name, 16)), tooShort);
    }
    fsys::current_path(before);
    EXPECT_EQ(Names(), (std::vector<std::string>{"ab", "é"}));
}

TEST_F(EngineTest, SplitWithAPartSizeBelowOneChunkIsAnInvalidCall) {
    WriteFile(Path("foto.zip"), PatternBytes(40000));
    const Outcome outcome = SplitOn(ui, Path("foto.zip"), 9);
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(BoxOf(outcome), ErrorBox(err::InvalidCall));
    EXPECT_EQ(Names(), std::vector<std::string>{"foto.zip"});
}

TEST_F(EngineTest, SplitInto999PartsIsTheLimit) {
    // 999 parts of 10 Kb, the last one byte short: its header-only follower
    // carries index 999, still three digits.
    const std::string data = PatternBytes(999 * 10240 - 1, 5);
    WriteFile(Path("grande.bin"), data);
    ASSERT_TRUE(Succeeded(SplitOn(ui, Path("grande.bin"), 10)));
    EXPECT_EQ(ReadFile(Path("grande.000")).substr(0, 16), "SPLITIT000999bin");
    EXPECT_EQ(ReadFile(Path("grande.998")).size(), 16u + 10239u);
    EXPECT_EQ(ReadFile(Path("grande.999")), "SPLITIT999999bin");
    fsys::remove(Path("grande.bin"));
    ASSERT_TRUE(Succeeded(JoinOn(ui, Path("grande.000"))));
    EXPECT_TRUE(ReadFile(Path("grande.bin")) == data);
}

// A part path that is the file itself through a link: the texts differ, the
// file is the same.
TEST_F(EngineTest, SplitRefusesAPartThatIsTheFileThroughALink) {
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        TempDir other;
        const std::string data = PatternBytes(40000);
        WriteFile(other / "dati.bin", data);
        fsys::remove(Path("dati.002"));
        if (symbolic) {
            fsys::create_symlink(other / "dati.bin", Path("dati.002"));
        } else {
            fsys::create_hard_link(other / "dati.bin", Path("dati.002"));
        }
        fsys::create_symlink(other / "dati.bin", Path("dati.bin"));

        const Outcome outcome = SplitOn(ui, Path("dati.bin"), 16);

        ASSERT_EQ(outcome.kind(), Outcome::Kind::Refused);
        EXPECT_EQ(outcome.prompt(),
                  "Il file da suddividere verrebbe sovrascritto dalla parte '" + Path("dati.002") +
                      "', che ha il suo stesso nome o è un collegamento ad esso. Rinomina il file "
                      "e riprova.");
        EXPECT_TRUE(ReadFile(other / "dati.bin") == data);
        EXPECT_FALSE(fsys::exists(Path("dati.000")));
        fsys::remove(Path("dati.bin"));
    }
}

// Part paths that are one file: the split would write one part over the
// other and end with a part missing.
TEST_F(EngineTest, SplitRefusesTwoPartsThatAreOneFile) {
    const std::string data = PatternBytes(40000);
    WriteFile(Path("foto.zip"), data);
    WriteFile(Path("foto.000"), "vecchia parte");
    fsys::create_symlink("foto.000", Path("foto.002"));

    const Outcome outcome = SplitOn(ui, Path("foto.zip"), 16);

    EXPECT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(BoxOf(outcome),
              (Box{"Le parti '" + Path("foto.000") + "' e '" + Path("foto.002") +
                       "' sono lo stesso file (una è un collegamento all'altra): la "
                       "suddivisione le scriverebbe una sopra l'altra. Rimuovi il "
                       "collegamento e riprova.",
                   MbStyle::Ok | MbStyle::IconExclamation, kAppTitle}));
    EXPECT_EQ(ReadFile(Path("foto.000")), "vecchia parte");
    EXPECT_FALSE(fsys::exists(Path("foto.001")));
}

TEST_F(EngineTest, SplitRefusesWhenThePartsDoNotFit) {
    const std::string data = PatternBytes(40000);
    WriteFile(Path("foto.zip"), data);
    SmallDisk disk;
    RecordingUiServices small(disk);
    // 40000 bytes and three headers.
    disk.free = 20000;
    const Outcome outcome = SplitOn(small, Path("foto.zip"), 16);
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(BoxOf(outcome),
              (Box{"Spazio su disco insufficiente per le parti: servono 39,11 KB nella cartella '" +
                       dir.path() +
                       "', ma ne restano liberi solo 19,53 KB. Libera spazio o scegli un'altra "
                       "cartella e riprova.",
                   MbStyle::Ok | MbStyle::IconExclamation, kAppTitle}));
    EXPECT_EQ(Names(), std::vector<std::string>{"foto.zip"});
    EXPECT_TRUE(small.captions.empty());

    // Parts of an earlier split are emptied first: their room counts.
    disk.free = 40000 + 3 * 16;
    ASSERT_TRUE(Succeeded(SplitOn(small, Path("foto.zip"), 16)));
    disk.free = 100;
    EXPECT_TRUE(Succeeded(SplitOn(small, Path("foto.zip"), 16)));
}

TEST_F(EngineTest, SplitThatCannotCreateAPartKeepsWhatItWrote) {
    const std::string data = PatternBytes(40000);
    WriteFile(Path("foto.zip"), data);
    fsys::create_directory(Path("foto.001"));

    const Outcome outcome = SplitOn(ui, Path("foto.zip"), 16);

    EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(BoxOf(outcome), ErrorBox(err::PathFileAccess));
    EXPECT_EQ(outcome.about(), "file '" + Path("foto.001") + "'");
    EXPECT_EQ(ui.writing, (std::vector<std::string>{Path("foto.000"), Path("foto.001")}));
    // The cut into part 001 comes in the second chunk.
    EXPECT_EQ(ui.captions.back(), "Splitta file : 0 (10 Kb)");
    EXPECT_TRUE(ReadFile(Path("foto.000")) == HeaderText(0, 3, "zip") + data.substr(0, 16384));
    EXPECT_TRUE(ReadFile(Path("foto.zip")) == data);
}

// A full disk, where the first part is written and where a later one is.
TEST_F(EngineTest, SplitOntoAFullDiskFails) {
    const std::string data = PatternBytes(40000);
    WriteFile(Path("foto.zip"), data);
    for (const char* full : {"foto.000", "foto.002"}) {
        SCOPED_TRACE(full);
        for (CopyMethod method : {CopyMethod::Auto, CopyMethod::ReadWrite}) {
            for (const std::string& name : Names()) {
                if (name != "foto.zip")
                    fsys::remove(Path(name));
            }
            fsys::create_symlink("/dev/full", Path(full));
            ui.Reset();
            ui.files.SetCopyMethod(method);
            const Outcome outcome = SplitOn(ui, Path("foto.zip"), 16);
            EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
            EXPECT_EQ(BoxOf(outcome), ErrorBox(err::DiskFull));
            // The header fills the disk; for part 000 the copy may come first.
            EXPECT_NE(outcome.about().find("'" + Path(full) + "'"), std::string::npos)
                << outcome.about();
            // Part 000 is started before the first caption.
            if (std::string(full) == "foto.000") {
                EXPECT_TRUE(ui.captions.empty());
            } else {
                ASSERT_FALSE(ui.captions.empty());
                EXPECT_EQ(ui.captions.back(), "Splitta file : 1 (14 Kb)");
            }
            EXPECT_TRUE(ReadFile(Path("foto.zip")) == data);
        }
    }
}

// The in-kernel copy refused everywhere, and a split from a file on another
// file system (memory) into a folder on the disk: the bytes are the same.
TEST_F(EngineTest, SplitMovesTheSameBytesWhicheverWayTheyAreCopied) {
    const std::string data = PatternBytes(200000, 9);
    std::string shm;
    if (fsys::is_directory("/dev/shm")) {
        char templ[] = "/dev/shm/fettafile-engine-XXXXXX";
        int fd = ::mkstemp(templ);
        ASSERT_GE(fd, 0);
        ::close(fd);
        shm = templ;
        WriteFile(shm, data);
    }
    struct Way {
        const char* name;
        bool refuseCopyRange;
        bool fromMemory;
    };
    for (Way way : {Way{"in-kernel", false, false}, Way{"refused", true, false},
                    Way{"from memory", false, true}}) {
        SCOPED_TRACE(way.name);
        if (way.fromMemory && shm.empty())
            continue;
        fsys::remove(Path("x.bin"));
        if (way.fromMemory) {
            fsys::create_symlink(shm, Path("x.bin"));
        } else {
            WriteFile(Path("x.bin"), data);
        }
        if (way.refuseCopyRange)
            fs.FailAlways(Ops(FsOp::CopyRange), EXDEV);
        ui.Reset();
        ASSERT_TRUE(Succeeded(SplitOn(ui, Path("x.bin"), 16)));
        fs.ClearFaults();
        std::string joined;
        for (const std::string& payload : Payloads(Path("x.")))
            joined += payload;
        EXPECT_TRUE(joined == data);
    }
    if (!shm.empty())
        fsys::remove(shm);
}

// A file that changes under the splitter: the split does not end in success.
TEST_F(EngineTest, SplitOfAFileThatChangesIsAFailure) {
    struct ChangeCase {
        const char* name;
        std::function<void(const std::string&)> change;  // given the file's path
        const char* says;
    };
    const std::vector<ChangeCase> cases = {
        {"shrinks", [](const std::string& path) { fsys::resize_file(path, 20000); },
         "si è accorciato mentre veniva suddiviso: ne sono stati letti 20000 byte su 60000"},
        {"grows",
         [](const std::string& path) {
             std::string more = ReadFile(path) + "ancora";
             WriteFile(path, more);
         },
         "è cresciuto mentre veniva suddiviso: le parti ne contengono solo i primi 60000 byte"},
    };
    for (const ChangeCase& c : cases) {
        for (CopyMethod method : {CopyMethod::Auto, CopyMethod::ReadWrite}) {
            SCOPED_TRACE(c.name);
            const std::string file = Path("cambia.bin");
            WriteFile(file, PatternBytes(60000));
            bool changed = false;
            // The moment part 001 is created.
            fs.beforeCall = [&](const FsCall& call) {
                if (!changed && call.op == FsOp::Open && call.path == Path("cambia.001")) {
                    changed = true;
                    c.change(file);
                }
            };
            ui.Reset();
            ui.files.SetCopyMethod(method);
            const Outcome outcome = SplitOn(ui, file, 16);
            fs.beforeCall = nullptr;
            EXPECT_TRUE(changed);
            EXPECT_EQ(outcome.kind(), Outcome::Kind::Refused);
            EXPECT_EQ(BoxOf(outcome),
                      (Box{"Il file '" + file + "' " + c.says +
                               ". Le parti scritte non sono valide: ripeti la suddivisione quando "
                               "il file non viene più modificato.",
                           MbStyle::Ok | MbStyle::IconExclamation, kAppTitle}));
        }
    }
}

TEST_F(EngineTest, SplitOfAFileReplacedAfterItsChecksWritesNothing) {
    const std::string file = Path("cambia.bin");
    WriteFile(file, PatternBytes(60000));
    int opens = 0;
    fs.beforeCall = [&](const FsCall& call) {
        // The second opening of the file, after the checks.
        if (call.op == FsOp::Open && call.path == file && ++opens == 2) {
            WriteFile(Path("nuovo"), PatternBytes(70000));
            fsys::rename(Path("nuovo"), file);
        }
    };
    const Outcome outcome = SplitOn(ui, file, 16);
    fs.beforeCall = nullptr;
    ASSERT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(outcome.prompt(), "Il file '" + file +
                                    "' è cambiato mentre veniva esaminato. Non è stata scritta "
                                    "nessuna parte: riprova la suddivisione.");
    EXPECT_EQ(Names(), std::vector<std::string>{"cambia.bin"});
}

// The window itself failing (a caption that throws) ends the split like any
// failure: slots closed, an "Errore #" failure returned.
TEST_F(EngineTest, NothingThrownLeavesTheEngine) {
    WriteFile(Path("foto.zip"), PatternBytes(40000));
    RecordingUiServices window(fs);
    window.user.onCaption = [](const std::string&) { throw std::runtime_error("no window"); };
    const Box internalError{"Errore interno", MbStyle::IconExclamation, "Errore #51"};
    const Outcome split = SplitOn(window, Path("foto.zip"), 16);
    EXPECT_EQ(split.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(BoxOf(split), internalError);
    EXPECT_FALSE(window.files.IsOpen(kReadSlot));
    EXPECT_FALSE(window.files.IsOpen(kWriteSlot));
    const Outcome join = JoinOn(window, Path("foto.000"));
    EXPECT_EQ(join.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(BoxOf(join), internalError);
    EXPECT_FALSE(window.files.IsOpen(kReadSlot));
    EXPECT_FALSE(window.files.IsOpen(kWriteSlot));
    // The file the join would have replaced is as it was.
    EXPECT_EQ(Names(), (std::vector<std::string>{"foto.000", "foto.zip"}));
}

}  // namespace
}  // namespace fettafile::testing
