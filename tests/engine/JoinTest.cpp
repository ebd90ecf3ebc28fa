// The joiner against real part files: the rebuilt file, the sequence checks
// and the refusals and failures they return, and an existing file that a failed join must
// leave as it was. Round trips through the splitter, and a sweep that fails
// every file operation of a split and a join in turn.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/Engine.h"
#include "platform/Sha256.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/CLocale.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

const std::string kA = PatternBytes(16384, 1);
const std::string kB = PatternBytes(16384, 2);
const std::string kC = PatternBytes(7232, 3);

class JoinTest : public EngineTest {
protected:
    // The three parts of a 40000-byte foto.zip cut at 16 Kb.
    void WriteParts() {
        WriteFile(Path("foto.000"), HeaderText(0, 3, "zip") + kA);
        WriteFile(Path("foto.001"), HeaderText(1, 3, "zip") + kB);
        WriteFile(Path("foto.002"), HeaderText(2, 3, "zip") + kC);
    }
    std::string WithDir(std::string text) const {
        for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
            text.replace(at, 5, dir.path());
        }
        return text;
    }
    // The hash file the splitter would write for the parts of WriteParts.
    void WriteHashFile() {
        std::string lines;
        for (const char* name : {"foto.000", "foto.001", "foto.002"})
            lines += Sha256Hex(ReadFile(Path(name))) + "  " + name + "\n";
        lines += Sha256Hex(kA + kB + kC) + "  foto.zip\n";
        WriteFile(Path("foto.000.sha256"), lines);
    }
    static std::string Sha256Hex(const std::string& bytes) {
        Sha256 hash;
        hash.Update(bytes);
        return Sha256::Hex(hash.Finish());
    }
    // The names a join may leave in the folder: no temporary file among them.
    void ExpectNoTemporaryFile() {
        for (const std::string& name : Names()) {
            EXPECT_EQ(name.find(".fettafile-"), std::string::npos) << name;
        }
    }
};

TEST_F(JoinTest, RebuildsTheFileUnderItsName) {
    WriteParts();
    // A header-only part past the count is never opened.
    WriteFile(Path("foto.003"), "SPLITIT003003zip");

    ASSERT_TRUE(Succeeded(JoinOn(ui, Path("foto.000"))));

    EXPECT_TRUE(ReadFile(Path("foto.zip")) == kA + kB + kC);
    EXPECT_EQ(ui.writing, std::vector<std::string>{Path("foto.zip")});
    EXPECT_EQ(ui.captions,
              (std::vector<std::string>{"Assembla file : " + Path("foto.000"),
                                        "Assembla file : " + Path("foto.001"),
                                        "Assembla file : " + Path("foto.002"), "Terminato"}));
    EXPECT_EQ(ui.refreshes, 3);
}

// What the joiner finds in the parts, and what it does about it.
struct SequenceCase {
    const char* name;
    std::function<void(const std::string& dir)> spoil;  // applied to the three good parts
    std::optional<Box> box;             // nullopt: done; {dir} stands for the folder
    std::optional<std::string> output;  // nullopt: no output file at all
    std::vector<std::string> captions;  // the parts captioned, then "Terminato" on success
};

class JoinSequenceTest : public JoinTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(JoinSequenceTest, ChecksEveryPart) {
    const SequenceCase& c = GetParam();
    WriteParts();
    c.spoil(dir.path());

    const Outcome outcome = JoinOn(ui, Path("foto.000"));

    if (c.box) {
        EXPECT_EQ(BoxOf(outcome), (Box{WithDir(c.box->prompt), c.box->style, c.box->title}));
    } else {
        EXPECT_TRUE(Succeeded(outcome));
    }
    if (c.output) {
        EXPECT_TRUE(ReadFile(Path("foto.zip")) == *c.output);
    } else {
        EXPECT_FALSE(fsys::exists(Path("foto.zip")));
    }
    std::vector<std::string> captions;
    for (const std::string& caption : c.captions) {
        captions.push_back(caption == "Terminato" ? caption : "Assembla file : " + Path(caption));
    }
    EXPECT_EQ(ui.captions, captions);
}

void Put(const std::string& dir, const char* name, const std::string& bytes) {
    WriteFile(dir + "/" + name, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, JoinSequenceTest,
    ::testing::Values(
        SequenceCase{"NotAPart",
                     [](const std::string& d) { Put(d, "foto.000", "Non sono una parte."); },
                     Box{"Questo non è un file suddiviso!", MbStyle::Ok, kAppTitle},
                     std::nullopt,
                     {}},
        SequenceCase{"LowerCaseMagic",
                     [](const std::string& d) { Put(d, "foto.000", "splitit000003zip" + kA); },
                     Box{"Questo non è un file suddiviso!", MbStyle::Ok, kAppTitle},
                     std::nullopt,
                     {}},
        // Part 001 copied under a name that ends in 000.
        SequenceCase{"NotTheFirst",
                     [](const std::string& d) { Put(d, "foto.000", HeaderText(1, 3, "zip") + kB); },
                     Box{"Questo non è il primo file della sequenza!", MbStyle::Ok, kAppTitle},
                     std::nullopt,
                     {}},
        SequenceCase{"MissingPart",
                     [](const std::string& d) { fsys::remove(d + "/foto.002"); },
                     Box{"Impossibile trovare il file", MbStyle::IconExclamation, "Errore #53"},
                     kA + kB,
                     {"foto.000", "foto.001", "foto.002"}},
        SequenceCase{"LaterPartWithoutMagic",
                     [](const std::string& d) { Put(d, "foto.001", "XPLITIT001003zip" + kB); },
                     Box{"Questo non è un file suddiviso! {dir}/foto.001", MbStyle::Ok, kAppTitle},
                     kA,
                     {"foto.000", "foto.001"}},
        SequenceCase{"LaterPartOutOfSequence",
                     [](const std::string& d) { Put(d, "foto.001", HeaderText(2, 3, "zip") + kC); },
                     Box{"Il file '{dir}/foto.001' è fuori dalla sequenza!", MbStyle::Ok, kAppTitle},
                     kA,
                     {"foto.000", "foto.001"}},
        // Only the magic and the index of later parts are looked at.
        SequenceCase{"PartOfAnotherSequence",
                     [](const std::string& d) { Put(d, "foto.001", HeaderText(1, 7, "rar") + PatternBytes(16384, 9)); },
                     std::nullopt,
                     kA + PatternBytes(16384, 9) + kC,
                     {"foto.000", "foto.001", "foto.002", "Terminato"}},
        // Parts that travelled and came back cut short or grown: each is
        // refused when it is opened, before a byte of it is copied.
        SequenceCase{"ShortMiddlePart",
                     [](const std::string& d) { Put(d, "foto.001", HeaderText(1, 3, "zip") + kB.substr(0, 10000)); },
                     Box{"Il file '{dir}/foto.001' non ha la lunghezza giusta! Contiene 10000 byte "
                         "dopo l'intestazione, la prima parte 16384: ogni parte tranne l'ultima ne "
                         "contiene quanti la prima.",
                         MbStyle::Ok, kAppTitle},
                     kA,
                     {"foto.000", "foto.001"}},
        SequenceCase{"GrownMiddlePart",
                     [](const std::string& d) { Put(d, "foto.001", HeaderText(1, 3, "zip") + kB + "xyz"); },
                     Box{"Il file '{dir}/foto.001' non ha la lunghezza giusta! Contiene 16387 byte "
                         "dopo l'intestazione, la prima parte 16384: ogni parte tranne l'ultima ne "
                         "contiene quanti la prima.",
                         MbStyle::Ok, kAppTitle},
                     kA,
                     {"foto.000", "foto.001"}},
        SequenceCase{"LastPartLongerThanTheFirst",
                     [](const std::string& d) { Put(d, "foto.002", HeaderText(2, 3, "zip") + kB + "!"); },
                     Box{"Il file '{dir}/foto.002' non ha la lunghezza giusta! Contiene 16385 byte "
                         "dopo l'intestazione, più dei 16384 della prima parte: l'ultima parte non "
                         "ne contiene di più.",
                         MbStyle::Ok, kAppTitle},
                     kA + kB,
                     {"foto.000", "foto.001", "foto.002"}},
        SequenceCase{"ShortFirstPart",
                     [](const std::string& d) { Put(d, "foto.000", HeaderText(0, 3, "zip") + kA.substr(0, 16000)); },
                     Box{"Il file '{dir}/foto.000' non ha la lunghezza giusta! Contiene 16000 byte "
                         "dopo l'intestazione, che non sono un numero intero di Kb come in ogni "
                         "prima parte.",
                         MbStyle::Ok, kAppTitle},
                     "",
                     {"foto.000"}},
        // Cut at a kilobyte, part 000 looks whole: the next part tells.
        SequenceCase{"FirstPartCutAtAKilobyte",
                     [](const std::string& d) { Put(d, "foto.000", HeaderText(0, 3, "zip") + kA.substr(0, 15360)); },
                     Box{"Il file '{dir}/foto.001' non ha la lunghezza giusta! Contiene 16384 byte "
                         "dopo l'intestazione, la prima parte 15360: ogni parte tranne l'ultima ne "
                         "contiene quanti la prima.",
                         MbStyle::Ok, kAppTitle},
                     kA.substr(0, 15360),
                     {"foto.000", "foto.001"}},
        SequenceCase{"HeaderOnlyLastPart",
                     [](const std::string& d) { Put(d, "foto.002", HeaderText(2, 3, "zip")); },
                     std::nullopt,
                     kA + kB,
                     {"foto.000", "foto.001", "foto.002", "Terminato"}},
        SequenceCase{"CountZero",
                     [](const std::string& d) { Put(d, "foto.000", HeaderText(0, 0, "zip") + kA); },
                     std::nullopt,
                     "",
                     {"Terminato"}},
        SequenceCase{"CountTooLarge",
                     [](const std::string& d) { Put(d, "foto.000", "SPLITIT0009E9zip" + kA); },
                     Box{"Overflow", MbStyle::IconExclamation, "Errore #6"},
                     std::nullopt,
                     {}},
        SequenceCase{"HeaderOnlyParts",
                     [](const std::string& d) {
                         Put(d, "foto.000", HeaderText(0, 2, "zip"));
                         Put(d, "foto.001", HeaderText(1, 2, "zip"));
                     },
                     std::nullopt,
                     "",
                     {"foto.000", "foto.001", "Terminato"}},
        // A part shorter than a header reads as its bytes padded with spaces,
        // and has lost its payload.
        SequenceCase{"PartShorterThanAHeader",
                     [](const std::string& d) { Put(d, "foto.001", "SPLITIT001"); },
                     Box{"Il file '{dir}/foto.001' non ha la lunghezza giusta! È più corto della "
                         "sua intestazione: 10 byte su 16.",
                         MbStyle::Ok, kAppTitle},
                     kA,
                     {"foto.000", "foto.001"}},
        SequenceCase{"TailWithASeparator",
                     [](const std::string& d) { Put(d, "foto.000", HeaderText(0, 3, "a/b") + kA); },
                     Box{"Il nome del file da ricomporre, scritto nella prima parte, contiene "
                         "caratteri non validi in un nome di file. Il file non è stato "
                         "ricomposto.",
                         MbStyle::Ok | MbStyle::IconExclamation, kAppTitle},
                     std::nullopt,
                     {}},
        // The tail names part 001, which the join has still to read.
        SequenceCase{"OutputIsAPart",
                     [](const std::string& d) { Put(d, "foto.000", HeaderText(0, 3, "001") + kA); },
                     Box{"Il file ricomposto '{dir}/foto.001' verrebbe scritto sopra la parte "
                         "'{dir}/foto.001', che deve ancora essere letta. Il file non è stato "
                         "ricomposto.",
                         MbStyle::Ok | MbStyle::IconExclamation, kAppTitle},
                     std::nullopt,
                     {}},
        // A count of 0 reads no part, but the selected one is still the
        // user's file.
        SequenceCase{"OutputIsTheSelectedPart",
                     [](const std::string& d) { Put(d, "foto.000", HeaderText(0, 0, "000") + kA); },
                     Box{"Il file ricomposto '{dir}/foto.000' verrebbe scritto sopra la parte "
                         "'{dir}/foto.000', che deve ancora essere letta. Il file non è stato "
                         "ricomposto.",
                         MbStyle::Ok | MbStyle::IconExclamation, kAppTitle},
                     std::nullopt,
                     {}},
        SequenceCase{
            "OutputLinksToAPart",
            [](const std::string& d) { fsys::create_symlink("foto.002", d + "/foto.zip"); },
            Box{"Il file ricomposto '{dir}/foto.zip' verrebbe scritto sopra la parte "
                "'{dir}/foto.002', che deve ancora essere letta. Il file non è stato "
                "ricomposto.",
                MbStyle::Ok | MbStyle::IconExclamation, kAppTitle},
            HeaderText(2, 3, "zip") + kC,
            {}},
        SequenceCase{
            "OutputIsAHardLinkOfAPart",
            [](const std::string& d) { fsys::create_hard_link(d + "/foto.001", d + "/foto.zip"); },
            Box{"Il file ricomposto '{dir}/foto.zip' verrebbe scritto sopra la parte "
                "'{dir}/foto.001', che deve ancora essere letta. Il file non è stato "
                "ricomposto.",
                MbStyle::Ok | MbStyle::IconExclamation, kAppTitle},
            HeaderText(1, 3, "zip") + kB,
            {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's users run an Italian locale, whose decimal separator is a
// comma; the count "1.5" still reads 2 there, so no part is left out.
class JoinLocaleTest : public JoinTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(JoinLocaleTest, ReadsTheCountTheSameInEveryLocale) {
    ScopedCLocale locale(GetParam());
    ASSERT_TRUE(locale.ok()) << "locale " << GetParam() << " missing: run scripts/install-deps";
    WriteFile(Path("foto.000"), "SPLITIT0001.5zip" + kA);
    WriteFile(Path("foto.001"), HeaderText(1, 2, "zip") + kB);

    ASSERT_TRUE(Succeeded(JoinOn(ui, Path("foto.000"))));

    EXPECT_TRUE(ReadFile(Path("foto.zip")) == kA + kB);
}

INSTANTIATE_TEST_SUITE_P(Locales, JoinLocaleTest, ::testing::Values(kRunLocale, kItalianLocale));

TEST_F(JoinTest, RefusesWhenTheFileDoesNotFit) {
    SmallDisk disk;
    disk.free = 1000;
    RecordingUiServices small(disk);
    WriteParts();
    // Replacing a file still needs room for the whole new one first.
    WriteFile(Path("foto.zip"), "vecchio");
    const Outcome outcome = JoinOn(small, Path("foto.000"));
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(BoxOf(outcome),
              (Box{"Spazio su disco insufficiente per il file ricomposto: servono 39,06 KB nella "
                   "cartella '" +
                       dir.path() +
                       "', ma ne restano liberi solo 1000 byte. Libera spazio o scegli un'altra "
                       "cartella e riprova.",
                   MbStyle::Ok | MbStyle::IconExclamation, kAppTitle}));
    EXPECT_EQ(ReadFile(Path("foto.zip")), "vecchio");
    EXPECT_TRUE(small.captions.empty());
}

TEST_F(JoinTest, ReplacesAnExistingFileKeepingItsPermissions) {
    WriteParts();
    WriteFile(Path("foto.zip"), "vecchio");
    fsys::permissions(Path("foto.zip"), fsys::perms(0640));

    ASSERT_TRUE(Succeeded(JoinOn(ui, Path("foto.000"))));

    EXPECT_TRUE(ReadFile(Path("foto.zip")) == kA + kB + kC);
    EXPECT_EQ(fsys::status(Path("foto.zip")).permissions(), fsys::perms(0640));
    EXPECT_EQ(ui.writing, std::vector<std::string>{Path("foto.zip") + " (replaces)"});
    ExpectNoTemporaryFile();
}

TEST_F(JoinTest, ReplacesTheTargetOfALinkNotTheLink) {
    TempDir other;
    WriteParts();
    WriteFile(other / "vero.zip", "vecchio");
    fsys::create_symlink(other / "vero.zip", Path("foto.zip"));

    ASSERT_TRUE(Succeeded(JoinOn(ui, Path("foto.000"))));

    EXPECT_TRUE(fsys::is_symlink(Path("foto.zip")));
    EXPECT_TRUE(ReadFile(other / "vero.zip") == kA + kB + kC);
    ExpectNoTemporaryFile();
    EXPECT_EQ(NamesIn(other.path()), std::vector<std::string>{"vero.zip"});
}

// A join that fails leaves a file the user had as it was, whatever failed:
// a missing part, a later part that is not a part, or the disk at the end.
TEST_F(JoinTest, FailureKeepsAnExistingFileIntact) {
    struct FailureCase {
        const char* name;
        std::function<void()> spoil;
        Box box;
        // The call that was made to fail, for the faults set on one call:
        // its kind, and the file it worked on.
        std::function<void(const FsCall&, const std::string& kept)> check;
    };
    // The try of the old file for writing, by its own name.
    auto probeOfTheOldFile = [](const FsCall& call, const std::string& kept) {
        EXPECT_EQ(call.op, FsOp::Open);
        EXPECT_EQ(call.path, kept);
        EXPECT_TRUE(call.writing);
    };
    // The new file's close: a file made for writing in the old file's folder.
    auto closeOfTheNewFile = [](const FsCall& call, const std::string& kept) {
        EXPECT_EQ(call.op, FsOp::Close);
        EXPECT_EQ(call.path, FolderOf(kept));
        EXPECT_TRUE(call.writing);
    };
    const std::vector<FailureCase> cases = {
        {"missing part", [&] { fsys::remove(Path("foto.002")); }, ErrorBox(err::FileNotFound), {}},
        {"not a part",
         [&] { WriteFile(Path("foto.001"), "niente"); },
         Box{"Questo non è un file suddiviso! " + Path("foto.001"), MbStyle::Ok, kAppTitle},
         {}},
        {"short middle part",
         [&] { WriteFile(Path("foto.001"), HeaderText(1, 3, "zip") + kB.substr(1)); },
         Box{"Il file '" + Path("foto.001") +
                 "' non ha la lunghezza giusta! Contiene 16383 byte dopo l'intestazione, la "
                 "prima parte 16384: ogni parte tranne l'ultima ne contiene quanti la prima.",
             MbStyle::Ok, kAppTitle},
         {}},
        // One byte of the last part flipped on its way; the hash file tells.
        {"flipped byte with a hash file",
         [&] {
             WriteHashFile();
             std::string last = ReadFile(Path("foto.002"));
             last[5000] ^= 0x20;
             WriteFile(Path("foto.002"), last);
         },
         Box{"Il file '" + Path("foto.002") +
                 "' è danneggiato! Il suo SHA-256 non è quello scritto in '" +
                 Path("foto.000.sha256") + "'.",
             MbStyle::Ok, kAppTitle},
         {}},
        // The second opening is the try of the old file for writing: a file
        // the user may not write is not replaced behind its back.
        {"file not writable", [&] { fs.FailNth(Ops(FsOp::Open), 2, EACCES); },
         ErrorBox(err::PermissionDenied), probeOfTheOldFile},
        {"flush fails", [&] { fs.FailNth(Ops(FsOp::Flush), 1, EIO); }, ErrorBox(err::DeviceIo), {}},
        {"rename fails",
         [&] { fs.FailNth(Ops(FsOp::Rename), 1, ENOSPC); },
         ErrorBox(err::DiskFull),
         {}},
        // The sixth close is the output's.
        {"closing fails", [&] { fs.FailNth(Ops(FsOp::Close), 6, EIO); }, ErrorBox(err::DeviceIo),
         closeOfTheNewFile},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool throughLink : {false, true}) {
            TempDir other;
            const std::string kept = throughLink ? other / "vero.zip" : Path("foto.zip");
            fsys::remove(Path("foto.zip"));
            fsys::remove(Path("foto.000.sha256"));
            WriteParts();
            WriteFile(kept, "vecchio");
            fsys::permissions(kept, fsys::perms(0604));
            if (throughLink)
                fsys::create_symlink(kept, Path("foto.zip"));
            c.spoil();

            const Outcome outcome = JoinOn(ui, Path("foto.000"));
            if (c.check) {
                EXPECT_TRUE(fs.Fired());
                if (fs.Fired())
                    c.check(fs.FiredCall(), kept);
            }
            fs.ClearFaults();

            EXPECT_EQ(BoxOf(outcome), c.box);
            EXPECT_EQ(ReadFile(kept), "vecchio");
            EXPECT_EQ(fsys::status(kept).permissions(), fsys::perms(0604));
            ExpectNoTemporaryFile();
            EXPECT_EQ(NamesIn(other.path()), throughLink ? std::vector<std::string>{"vero.zip"}
                                                         : std::vector<std::string>{});
        }
    }
}

// A fresh join is written without a name (or, where the file system has no
// unnamed files, under a hidden one): while it copies, nothing stands under
// the joined name; complete, the file takes it with the permissions a new
// file gets.
TEST_F(JoinTest, AFreshJoinIsNamedOnlyWhenComplete) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "hidden name");
        for (const std::string& name : Names())
            fsys::remove(Path(name));
        WriteParts();
        fs.ClearFaults();
        if (!unnamed)
            fs.FailAlways(Ops(FsOp::OpenUnnamed), EOPNOTSUPP);
        ui.Reset();
        std::vector<std::string> seen;
        ui.user.onCaption = [&](const std::string& caption) {
            if (caption == "Terminato")
                return;
            for (const std::string& name : Names()) {
                if (name.rfind("foto.0", 0) != 0)
                    seen.push_back(name.find(".fettafile-") == std::string::npos ? name : "hidden");
            }
        };

        ASSERT_TRUE(Succeeded(JoinOn(ui, Path("foto.000"))));
        ui.user.onCaption = nullptr;

        // At each part's caption.
        EXPECT_EQ(seen, std::vector<std::string>(unnamed ? 0 : 3, "hidden"));
        EXPECT_TRUE(ReadFile(Path("foto.zip")) == kA + kB + kC);
        EXPECT_EQ(fsys::status(Path("foto.zip")).permissions(), fsys::perms(0666 & ~mask));
        ExpectNoTemporaryFile();
    }
    fs.ClearFaults();
}

// A failed fresh join leaves under the joined name what it joined before the
// failure, as it always did; but not a part whose bytes it found damaged.
TEST_F(JoinTest, AFailedFreshJoinKeepsOnlyGoodBytes) {
    WriteParts();
    WriteHashFile();
    std::string last = ReadFile(Path("foto.002"));
    last[700] ^= 4;
    WriteFile(Path("foto.002"), last);
    const Outcome damaged = JoinOn(ui, Path("foto.000"));
    EXPECT_EQ(damaged.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(damaged.prompt().find("è danneggiato!"), Path("foto.002").size() + 11);
    EXPECT_FALSE(fsys::exists(Path("foto.zip")));
    ExpectNoTemporaryFile();

    fsys::remove(Path("foto.000.sha256"));
    fsys::remove(Path("foto.002"));
    EXPECT_EQ(BoxOf(JoinOn(ui, Path("foto.000"))), ErrorBox(err::FileNotFound));
    EXPECT_TRUE(ReadFile(Path("foto.zip")) == kA + kB);
    ExpectNoTemporaryFile();
}

// The join takes the room for the whole file when it starts. A join that
// stops at a missing part must give back what it did not write: the file it
// leaves holds the copied bytes and takes no more room than they need.
TEST_F(JoinTest, AFailedJoinGivesBackTheRoomItDidNotWrite) {
    const std::string payload = PatternBytes(1000 * 1024);
    for (int i = 0; i < 6; ++i)
        WriteFile(Path("dati.00" + std::to_string(i)), HeaderText(i, 6, "bin") + payload);
    fsys::remove(Path("dati.002"));

    const Outcome outcome = JoinOn(ui, Path("dati.000"));

    EXPECT_EQ(BoxOf(outcome), ErrorBox(err::FileNotFound));
    // The window names the missing part in its caption; what the failure is
    // about says the same.
    EXPECT_EQ(ui.captions.back(), "Assembla file : " + Path("dati.002"));
    EXPECT_EQ(outcome.about(), "file '" + Path("dati.002") + "'");
    EXPECT_EQ(ui.writing, std::vector<std::string>{Path("dati.bin")});
    EXPECT_TRUE(ReadFile(Path("dati.bin")) == payload + payload);
    struct stat st {};
    ASSERT_EQ(::stat(Path("dati.bin").c_str(), &st), 0);
    EXPECT_LE(static_cast<std::int64_t>(st.st_blocks) * 512, st.st_size + 64 * 1024);
}

TEST_F(JoinTest, OntoAFullDiskFails) {
    WriteParts();
    fsys::create_symlink("/dev/full", Path("foto.zip"));
    for (CopyMethod method : {CopyMethod::Auto, CopyMethod::ReadWrite}) {
        ui.Reset();
        ui.files.SetCopyMethod(method);
        const Outcome outcome = JoinOn(ui, Path("foto.000"));
        EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
        EXPECT_EQ(BoxOf(outcome), ErrorBox(err::DiskFull));
        EXPECT_EQ(outcome.about(),
                  "copiando '" + Path("foto.000") + "' in '" + Path("foto.zip") + "'");
        EXPECT_EQ(ui.captions.back(), "Assembla file : " + Path("foto.000"));
        EXPECT_TRUE(fsys::is_symlink(Path("foto.zip")));
    }
}

// Split and join back, for lengths around the places where the rule cuts,
// with in-kernel copies and with plain reads and writes, onto a missing
// output and over the split file itself.
TEST_F(EngineTest, RoundTripsAreByteIdentical) {
    const std::int64_t P = 16384;
    std::vector<std::int64_t> lengths = {
        P + 1, P + 15,    P + 16,    P + 17,        2 * P - 17, 2 * P - 16, 2 * P - 15, 2 * P - 1,
        2 * P, 2 * P + 1, 3 * 10240, 3 * 10240 + 1, 5 * P - 1,  5 * P,      5 * P + 16, 123457};
    for (std::int64_t length : lengths) {
        for (CopyMethod method : {CopyMethod::Auto, CopyMethod::ReadWrite}) {
            for (bool keepOriginal : {false, true}) {
                SCOPED_TRACE(::testing::Message() << length << (keepOriginal ? " over" : " new")
                                                  << (method == CopyMethod::Auto ? " kernel" : ""));
                const std::string data = PatternBytes(static_cast<std::size_t>(length),
                                                      static_cast<std::uint32_t>(length));
                WriteFile(Path("dati.bin"), data);
                ui.Reset();
                ui.files.SetCopyMethod(method);
                ASSERT_TRUE(Succeeded(SplitOn(ui, Path("dati.bin"), 16)));
                if (!keepOriginal)
                    fsys::remove(Path("dati.bin"));
                ASSERT_TRUE(Succeeded(JoinOn(ui, Path("dati.000"))));
                EXPECT_TRUE(ReadFile(Path("dati.bin")) == data);
                for (const std::string& name : Names())
                    fsys::remove(Path(name));
            }
        }
    }
}

}  // namespace
}  // namespace fettafile::testing
