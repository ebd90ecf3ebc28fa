#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/PartFormat.h"
#include "platform/Sha256.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace fettafile {
namespace {

namespace fs = std::filesystem;
using testing::PatternBytes;
using testing::ReadFile;
using testing::RecordingUiServices;
using testing::RecordingUserInterface;
using testing::TempDir;
using testing::WriteFile;

struct Result {
    int status = -1;
    std::string out, err;
};

// Runs the real program in `folder` with standard input from /dev/null (no
// terminal) and its two outputs into files.
Result RunCli(const std::string& folder, const std::vector<std::string>& args) {
    TempDir streams;
    const std::string out = streams / "out", err = streams / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> words{FETTAFILE_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Result result;
    if (posix_spawn(&pid, FETTAFILE_CLI, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

// Every file of a folder with its length and a digest of its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string bytes = ReadFile(entry.path().string());
        files[entry.path().filename().string()] =
            std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
}

const std::string kAsk = "Split?: Suddivido il file? [s/N] ";
const std::string kAskJoin = "Ricomponi: Ricompongo il file? [s/N] ";
const std::string kSplitDone =
    "Fettafile: Operazione completata correttamente. Il file è stato suddiviso\n";
const std::string kJoinDone =
    "Fettafile: Operazione completata correttamente. il file è stato ricomposto.\n";
const std::string kSplitFailed = "Fettafile: Errore durante la suddivisione del file...\n";
const std::string kJoinFailed = "Fettafile: Errore durante la ricomposizione del file...\n";
const std::string kTryHelp = "Usa «fettafile-cli --help» per maggiori informazioni.\n";

// --- Round trips ---------------------------------------------------------

struct RoundTrip {
    const char* name;
    std::size_t length;
    std::vector<std::string> size;  // the size argument, if any
    std::int64_t kilobytes;         // what the engine gets
    const char* command = "suddividi";
    friend void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }
};

class CliRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// The program's parts are the engine's, byte for byte, and its join gives the
// file back; the outputs are the window's boxes as lines, with no progress
// line since standard error is not a terminal.
TEST_P(CliRoundTripTest, PartsAreTheEnginesAndJoinGivesTheFileBack) {
    const RoundTrip& c = GetParam();
    TempDir ours, engines;
    const std::string bytes = PatternBytes(c.length, static_cast<std::uint32_t>(c.length));
    WriteFile(ours / "dati.bin", bytes);
    WriteFile(engines / "dati.bin", bytes);

    std::vector<std::string> args{c.command, "--si", "dati.bin"};
    args.insert(args.end(), c.size.begin(), c.size.end());
    const Result split = RunCli(ours.path(), args);
    EXPECT_EQ(split.status, 0);
    EXPECT_EQ(split.out, "");
    EXPECT_EQ(split.err, kAsk + "s\n" + kSplitDone);

    RecordingUiServices ui;
    ASSERT_TRUE(SplitFile(ui, engines / "dati.bin", c.kilobytes));
    const auto parts = Files(ours.path());
    EXPECT_EQ(parts, Files(engines.path()));
    EXPECT_GE(parts.size(), 3u);

    fs::remove(ours / "dati.bin");
    const Result join = RunCli(
        ours.path(), {c.command == std::string("split") ? "join" : "unisci", "dati.000", "--si"});
    EXPECT_EQ(join.status, 0);
    EXPECT_EQ(join.err, kAskJoin + "s\n" + kJoinDone);
    EXPECT_TRUE(ReadFile(ours / "dati.bin") == bytes);
}

constexpr std::size_t kKb16 = 16 * 1024;
INSTANTIATE_TEST_SUITE_P(Lengths, CliRoundTripTest,
                         ::testing::Values(
                             // one byte past the part size: a second part of one byte
                             RoundTrip{"OneBytePastAPart", kKb16 + 1, {"16"}, 16},
                             // the last part exactly full, header included
                             RoundTrip{"LastPartFull", 2 * kKb16 - 16, {"16 Kb"}, 16},
                             // the last part 0 to 15 bytes short: a header-only part past the count
                             RoundTrip{"LastPartFifteenShort", 2 * kKb16 - 31, {"16kb"}, 16},
                             RoundTrip{"LastPartOneShort", 2 * kKb16 - 17, {" 16 KB "}, 16},
                             RoundTrip{"LastPartOneOver", 2 * kKb16 - 15, {"16"}, 16},
                             RoundTrip{
                                 "SeveralPartsAndAChunkCut", 5 * kKb16 + 10240 * 3 + 7, {"16"}, 16},
                             RoundTrip{"DefaultSize", 1440 * 1024 * 2 + 1, {}, 1440},
                             RoundTrip{"EnglishCommands", kKb16 * 3, {"16"}, 16, "split"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Refusals ------------------------------------------------------------

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
    bool errStartsOnly = false;
    // A file the command leaves behind: the unfinished joined file, as the
    // window leaves it.
    const char* leaves = nullptr;
    friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

class CliRefusalTest : public ::testing::TestWithParam<Refusal> {};

// Each refusal: its exit status and its text, and no file written or changed.
TEST_P(CliRefusalTest, RefusesWithItsTextAndStatusAndWritesNothing) {
    const Refusal& c = GetParam();
    TempDir dir;
    WriteFile(dir / "grande.bin", PatternBytes(3 * kKb16));
    WriteFile(dir / "piccolo.bin", PatternBytes(kKb16));
    WriteFile(dir / "finto.000", PatternBytes(3 * kKb16));
    WriteFile(dir / "parte.000", "SPLITIT000002bin" + PatternBytes(kKb16));
    WriteFile(dir / "sola.000", "SPLITIT000003bin" + PatternBytes(kKb16));
    WriteFile(dir / "sola.001", "SPLITIT001003bin" + PatternBytes(kKb16));
    WriteFile(dir / "seconda.001", "SPLITIT001002bin" + PatternBytes(kKb16));
    const auto before = Files(dir.path());

    const Result result = RunCli(dir.path(), c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    if (c.errStartsOnly) {
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    } else {
        EXPECT_EQ(result.err, c.err);
    }
    auto after = Files(dir.path());
    if (c.leaves != nullptr) {
        EXPECT_EQ(after.erase(c.leaves), 1u);
    }
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefusalTest,
    ::testing::Values(
        // usage errors
        Refusal{
            "NoCommand", {}, 2, "fettafile-cli: manca il comando: suddividi o unisci\n" + kTryHelp},
        Refusal{"UnknownCommand",
                {"taglia", "grande.bin"},
                2,
                "fettafile-cli: comando sconosciuto: taglia\n" + kTryHelp},
        Refusal{"UnknownOption",
                {"suddividi", "--yes", "grande.bin"},
                2,
                "fettafile-cli: opzione non valida: --yes\n" + kTryHelp},
        Refusal{"NoFile", {"unisci", "--si"}, 2, "fettafile-cli: manca il file\n" + kTryHelp},
        Refusal{"TooManyForSplit",
                {"suddividi", "grande.bin", "16", "32"},
                2,
                "fettafile-cli: troppi argomenti\n" + kTryHelp},
        Refusal{"TooManyForJoin",
                {"unisci", "parte.000", "16"},
                2,
                "fettafile-cli: troppi argomenti\n" + kTryHelp},
        // the window's checks
        Refusal{"BlankFile",
                {"suddividi", "--si", "   "},
                1,
                "Nessun file selezionato!: Devi prima selezionare il file da suddividere o da "
                "ricomporre\n"},
        Refusal{"MissingFile",
                {"unisci", "--si", " manca.000 "},
                1,
                "File inesistente!: Il file 'manca.000' non è stato trovato!\n"},
        Refusal{"SizeBelowSixteen",
                {"suddividi", "--si", "grande.bin", "15"},
                1,
                "Grandezza non valida: La grandezza '15' non è valida. Scegli una grandezza "
                "dell'elenco o scrivi un numero di Kb da 16 a 2097151.\n"},
        Refusal{"SizeNotANumber",
                {"split", "--si", "grande.bin", "1,5 Mb"},
                1,
                "Grandezza non valida: La grandezza '1,5 Mb' non è valida. Scegli una "
                "grandezza dell'elenco o scrivi un numero di Kb da 16 a 2097151.\n"},
        Refusal{"JoinNotOf000",
                {"unisci", "--si", "seconda.001"},
                1,
                "Errore!: Non è un'estensione valida per un file suddiviso. Devi selezionare il "
                "primo dei file.\n"},
        // the engine's refusals, followed by the failure line
        Refusal{"SmallerThanAPart",
                {"suddividi", "--si", "piccolo.bin", "16"},
                1,
                kAsk +
                    "s\nGrandezza file: Questo file è più piccolo della grandezza in cui va "
                    "suddiviso!\n" +
                    kSplitFailed},
        Refusal{"AlreadyAPart",
                {"suddividi", "--si", "parte.000", "16"},
                1,
                kAsk + "s\nFettafile: Il file è già stato suddiviso!\n" + kSplitFailed},
        Refusal{"NotAPart",
                {"unisci", "--si", "finto.000"},
                1,
                kAskJoin + "s\nFettafile: Questo non è un file suddiviso!\n" + kJoinFailed},
        // a missing part: the platform's error, under "Errore #" and its number
        Refusal{"MissingPart",
                {"unisci", "--si", "sola.000"},
                1,
                kAskJoin + "s\nErrore #",
                true,
                "sola.bin"},
        // No, since there is no terminal to ask on and no --si
        Refusal{"NoWithoutTerminalSplit",
                {"suddividi", "grande.bin", "16"},
                1,
                kAsk + "N\n" + kSplitFailed},
        Refusal{"NoWithoutTerminalJoin", {"join", "parte.000"}, 1, kAskJoin + "N\n" + kJoinFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Damaged parts ---------------------------------------------------------

std::string Sha256Hex(const std::string& bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return Sha256::Hex(hash.Finish());
}

void Resize(const std::string& path, std::int64_t by) {
    fs::resize_file(
        path, static_cast<std::uintmax_t>(static_cast<std::int64_t>(fs::file_size(path)) + by));
}

struct Damage {
    const char* name;
    std::function<void(const TempDir&)> apply;  // on the parts of a 40000-byte dati.bin
    std::string box;                            // the joiner's line, "Fettafile: " left out
    std::string state;                          // the damaged part's line of verifica
};

class CliDamageTest : public ::testing::TestWithParam<Damage> {};

// Parts that travelled and came back damaged: the join fails with the line
// that names the part, exits 1 and leaves the file that was there as it was;
// verifica names the part and its state, writes nothing, and exits 1.
TEST_P(CliDamageTest, JoinFailsNamingThePartAndVerifyTellsWhy) {
    const Damage& c = GetParam();
    TempDir dir;
    const std::string data = PatternBytes(40000, 3);
    WriteFile(dir / "dati.bin", data);
    RecordingUiServices quiet;
    ASSERT_TRUE(SplitFile(quiet, dir / "dati.bin", 16));
    WriteFile(dir / "dati.bin", "vecchio");
    c.apply(dir);
    const auto before = Files(dir.path());

    const Result join = RunCli(dir.path(), {"unisci", "--si", "dati.000"});
    EXPECT_EQ(join.status, 1);
    EXPECT_EQ(join.err, kAskJoin + "s\nFettafile: " + c.box + "\n" + kJoinFailed);
    EXPECT_EQ(Files(dir.path()), before);

    const Result verify = RunCli(dir.path(), {"verifica", "dati.000"});
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(("\n" + verify.out).find("\n" + c.state + "\n"), std::string::npos) << verify.out;
    EXPECT_TRUE(
        verify.out.ends_with("file ricomposto: dati.bin, grandezza sconosciuta\n"
                             "esito: le parti NON ricompongono il file.\n"))
        << verify.out;
    EXPECT_EQ(verify.err, "");
    EXPECT_EQ(Files(dir.path()), before);
}

const std::string kNotLikeTheFirst =
    " byte dopo l'intestazione, la prima parte 16384: ogni parte tranne l'ultima ne contiene "
    "quanti la prima.";

INSTANTIATE_TEST_SUITE_P(
    Parts, CliDamageTest,
    ::testing::Values(
        Damage{"ShortMiddlePart", [](const TempDir& d) { Resize(d / "dati.001", -1000); },
               "Il file 'dati.001' non ha la lunghezza giusta! Contiene 15384" + kNotLikeTheFirst,
               "001  dati.001  lunghezza sbagliata: Contiene 15384" + kNotLikeTheFirst},
        Damage{"GrownMiddlePart", [](const TempDir& d) { Resize(d / "dati.001", 10); },
               "Il file 'dati.001' non ha la lunghezza giusta! Contiene 16394" + kNotLikeTheFirst,
               "001  dati.001  lunghezza sbagliata: Contiene 16394" + kNotLikeTheFirst},
        Damage{"LastPartLongerThanTheFirst",
               [](const TempDir& d) { Resize(d / "dati.002", 10000); },
               "Il file 'dati.002' non ha la lunghezza giusta! Contiene 17232 byte dopo "
               "l'intestazione, più dei 16384 della prima parte: l'ultima parte non ne contiene "
               "di più.",
               "002  dati.002  lunghezza sbagliata: Contiene 17232 byte dopo l'intestazione, più "
               "dei 16384 della prima parte: l'ultima parte non ne contiene di più."},
        Damage{"ShortFirstPart", [](const TempDir& d) { Resize(d / "dati.000", -100); },
               "Il file 'dati.000' non ha la lunghezza giusta! Contiene 16284 byte dopo "
               "l'intestazione, che non sono un numero intero di Kb come in ogni prima parte.",
               "000  dati.000  lunghezza sbagliata: Contiene 16284 byte dopo l'intestazione, che "
               "non sono un numero intero di Kb come in ogni prima parte."},
        Damage{"FlippedByteWithAHashFile",
               [](const TempDir& d) {
                   std::string lines;
                   for (const char* i : {"000", "001", "002"}) {
                       lines += Sha256Hex(ReadFile(d / (std::string("dati.") + i))) + "  dati." +
                                i + "\n";
                   }
                   lines += Sha256Hex(PatternBytes(40000, 3)) + "  dati.bin\n";
                   WriteFile(d / "dati.000.sha256", lines);
                   std::string part = ReadFile(d / "dati.001");
                   part[9999] ^= 0x40;
                   WriteFile(d / "dati.001", part);
               },
               "Il file 'dati.001' è danneggiato! Il suo SHA-256 non è quello scritto in "
               "'dati.000.sha256'.",
               "001  dati.001  danneggiata: il suo SHA-256 non è quello scritto in "
               "'dati.000.sha256'"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Hashes and verifica ---------------------------------------------------

// What a shell command prints on its standard output.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The hash file is what sha256sum prints for the parts and the file, and
// sha256sum -c accepts it, with the file beside the parts or without it;
// verifica then checks every byte, and the join too.
TEST(CliHashTest, SplitWritesWhatSha256sumChecksAndVerifyAndJoinUseIt) {
    TempDir dir;
    // 10 bytes short of five parts of 16 Kb: a header-only part past the count.
    const std::string data = PatternBytes(5 * kKb16 - 10, 8);
    WriteFile(dir / "dati.bin", data);
    const Result split = RunCli(dir.path(), {"suddividi", "--si", "--sha256", "dati.bin", "16"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.err, kAsk + "s\n" + kSplitDone);
    const std::string cd = "cd '" + dir.path() + "' && ";
    EXPECT_EQ(
        ReadFile(dir / "dati.000.sha256"),
        Output(cd + "sha256sum dati.000 dati.001 dati.002 dati.003 dati.004 dati.005 dati.bin"));
    EXPECT_EQ(std::system((cd + "sha256sum -c --quiet dati.000.sha256").c_str()), 0);
    fs::remove(dir / "dati.bin");
    EXPECT_EQ(std::system((cd + "sha256sum -c --quiet --ignore-missing dati.000.sha256").c_str()),
              0);

    const auto before = Files(dir.path());
    const Result verify = RunCli(dir.path(), {"verifica", "dati.000"});
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.out,
              "000  dati.000  ok\n001  dati.001  ok\n002  dati.002  ok\n003  dati.003  ok\n"
              "004  dati.004  ok\nhash: dati.000.sha256, controllati\n"
              "file ricomposto: dati.bin, 81910 byte\n"
              "esito: le parti ricompongono il file.\n");
    EXPECT_EQ(verify.err, "");
    EXPECT_EQ(Files(dir.path()), before);

    const Result join = RunCli(dir.path(), {"unisci", "--si", "dati.000"});
    EXPECT_EQ(join.status, 0) << join.err;
    EXPECT_TRUE(ReadFile(dir / "dati.bin") == data);
}

TEST(CliHashTest, VerifyWithoutAHashFileReadsHeadersAndLengths) {
    TempDir dir;
    WriteFile(dir / "dati.bin", PatternBytes(40000, 4));
    RecordingUiServices quiet;
    ASSERT_TRUE(SplitFile(quiet, dir / "dati.bin", 16));
    const Result verify = RunCli(dir.path(), {"verify", "dati.000"});
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.out,
              "000  dati.000  ok\n001  dati.001  ok\n002  dati.002  ok\n"
              "hash: nessun dati.000.sha256, controllate solo intestazioni e lunghezze\n"
              "file ricomposto: dati.bin, 40000 byte\n"
              "esito: le parti ricompongono il file.\n");

    fs::remove(dir / "dati.002");
    WriteFile(dir / "dati.001", PartHeader::Make(2, 3, "bin").Bytes() + PatternBytes(kKb16));
    const Result broken = RunCli(dir.path(), {"verifica", "dati.000"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out,
              "000  dati.000  ok\n001  dati.001  fuori sequenza: la sua intestazione dice 002\n"
              "002  dati.002  mancante\n"
              "hash: nessun dati.000.sha256, controllate solo intestazioni e lunghezze\n"
              "file ricomposto: dati.bin, grandezza sconosciuta\n"
              "esito: le parti NON ricompongono il file.\n");

    WriteFile(dir / "dati.000", "non sono una parte");
    const Result notAPart = RunCli(dir.path(), {"verifica", "dati.000"});
    EXPECT_EQ(notAPart.status, 1);
    EXPECT_EQ(notAPart.out,
              "Questo non è un file suddiviso!\nesito: le parti non si possono ricomporre.\n");
}

TEST(CliHashTest, UsageErrorsOfTheNewWords) {
    TempDir dir;
    WriteFile(dir / "dati.000", PartHeader::Make(0, 2, "bin").Bytes());
    const Result noFile = RunCli(dir.path(), {"verifica"});
    EXPECT_EQ(noFile.status, 2);
    EXPECT_EQ(noFile.err, "fettafile-cli: manca il file\n" + kTryHelp);
    const Result tooMany = RunCli(dir.path(), {"verifica", "dati.000", "16"});
    EXPECT_EQ(tooMany.status, 2);
    const Result hashJoin = RunCli(dir.path(), {"unisci", "--sha256", "dati.000"});
    EXPECT_EQ(hashJoin.status, 2);
    EXPECT_EQ(hashJoin.err, "fettafile-cli: --sha256 vale solo per suddividi\n" + kTryHelp);
    const Result not000 = RunCli(dir.path(), {"verifica", "dati.000.sha256"});
    EXPECT_EQ(not000.status, 1);
}

TEST(CliTest, HelpAndVersionGoToStandardOutput) {
    TempDir dir;
    for (const char* option : {"--help", "-h"}) {
        const Result help = RunCli(dir.path(), {"unisci", option});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(
            help.out.starts_with("Uso: fettafile-cli suddividi [--si] [--sha256] FILE [KB]\n"));
        EXPECT_EQ(help.err, "");
    }
    const Result version = RunCli(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "fettafile-cli (Fettafile) 1.00\n");
    EXPECT_EQ(version.err, "");
}

// The bytes the engine reports for the progress line: from 0 to the whole,
// never backwards, for a split and for the join of its parts.
TEST(EngineProgressTest, CountsFromNothingToTheWholeFile) {
    class Recording : public RecordingUserInterface {
    public:
        void Progress(std::int64_t done, std::int64_t total) override {
            reports.push_back({done, total});
        }
        std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    };
    TempDir dir;
    const std::int64_t length = 40 * 1024 * 1024 + 12345;  // several copy runs
    WriteFile(dir / "dati.bin", PatternBytes(static_cast<std::size_t>(length)));
    for (bool split : {true, false}) {
        Recording user;
        FileSlots files;
        UiServices ui(user, files);
        if (split) {
            ASSERT_TRUE(SplitFile(ui, dir / "dati.bin", 1440));
            fs::remove(dir / "dati.bin");
        } else {
            ASSERT_TRUE(AssembleFile(ui, dir / "dati.000"));
        }
        ASSERT_GE(user.reports.size(), 3u) << split;
        EXPECT_EQ(user.reports.front(), std::make_pair(std::int64_t{0}, length)) << split;
        EXPECT_EQ(user.reports.back(), std::make_pair(length, length)) << split;
        EXPECT_TRUE(std::is_sorted(user.reports.begin(), user.reports.end())) << split;
    }
}

}  // namespace
}  // namespace fettafile
