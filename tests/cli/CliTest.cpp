#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/PartFormat.h"
#include "platform/Sha256.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "ui/Commands.h"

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

#ifndef _WIN32
// A new session without a terminal, Ctrl-C handled as by default.
struct SpawnAttributes {
    SpawnAttributes() {
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(
            &attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    posix_spawnattr_t attr;
};

// The program's words, a new argv.
std::vector<std::string> Words(const std::vector<std::string>& args) {
    std::vector<std::string> words{FETTAFILE_CLI};
    words.insert(words.end(), args.begin(), args.end());
    return words;
}
#endif

// Runs the real program in `folder` with standard input from the null device
// (no terminal) and its two outputs into files.
Result RunCli(const std::string& folder, const std::vector<std::string>& args) {
    TempDir streams;
    Result result;
    result.status =
        testing::RunProgram(FETTAFILE_CLI, args, folder, streams / "out", streams / "err");
    result.out = ReadFile(streams / "out");
    result.err = ReadFile(streams / "err");
    return result;
}

#ifndef _WIN32
// How a run on a terminal goes.
struct OnTerminal {
    bool inputFromTerminal = true;  // else /dev/null
    bool errorToFile = false;       // else the terminal
    std::string typed{};            // typed when the question shows
    // Makes the work last: once this file exists the program is stopped
    // for a moment (its clock runs on), then goes on.
    std::string stallAt{};
    bool ctrlCAtProgress = false;  // Ctrl-C once the progress line shows
};

// Runs the real program on a new terminal (a pseudo-terminal that is its
// controlling terminal). Result::out is what the terminal shows, with its
// line ends as "\n".
Result RunOnTerminal(const std::string& folder, const std::vector<std::string>& args,
                     const OnTerminal& how) {
    Result result;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    const std::string slave = ptsname(master);
    TempDir streams;
    const std::string err = streams / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The first terminal the new session opens becomes its own.
    posix_spawn_file_actions_addopen(&actions, 1, slave.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_addopen(
        &actions, 0, how.inputFromTerminal ? slave.c_str() : "/dev/null", O_RDWR, 0);
    if (how.errorToFile)
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
    else
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> words = Words(args);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    SpawnAttributes attributes;
    const int spawned =
        posix_spawn(&pid, FETTAFILE_CLI, &actions, &attributes.attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(master);
        ADD_FAILURE() << "spawn failed";
        return result;
    }
    std::string shown;
    bool typed = false, stalled = false, interrupted = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const bool watching = !how.stallAt.empty() && !stalled;
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, watching ? 0 : 10) > 0) {
            char bytes[4096];
            const ssize_t n = read(master, bytes, sizeof bytes);
            if (n > 0)
                shown.append(bytes, static_cast<std::size_t>(n));
        }
        if (!typed && !how.typed.empty() && shown.find("[s/N] ") != std::string::npos) {
            typed = write(master, how.typed.data(), how.typed.size()) > 0;
        }
        struct stat st {};
        if (watching && stat((folder + "/" + how.stallAt).c_str(), &st) == 0) {
            kill(pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            kill(pid, SIGCONT);
            stalled = true;
        }
        if (how.ctrlCAtProgress && !interrupted && shown.find("%") != std::string::npos)
            interrupted = write(master, "\x03", 1) == 1;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "still running after a minute: " << shown;
            break;
        }
    }
    for (pollfd fd{master, POLLIN, 0}; poll(&fd, 1, 0) > 0;) {
        char bytes[4096];
        const ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0)
            break;
        shown.append(bytes, static_cast<std::size_t>(n));
    }
    close(master);
    for (auto at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
        shown.replace(at, 2, "\n");
    result.out = shown;
    result.err = ReadFile(err);
    return result;
}

#endif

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
const std::string kNothingWritten = "fettafile-cli: risposta no, non è stato scritto nulla.\n";
const std::string kTooShort =
    "Fettafile: Il nome del file è troppo corto per essere suddiviso: servono almeno tre "
    "caratteri dopo l'ultima barra del percorso. Rinomina il file e riprova.\n";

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

    RecordingUiServices ui;
    ASSERT_TRUE(SplitFileWithHashes(ui, engines / "dati.bin", c.kilobytes));
    const auto parts = Files(ours.path());
    EXPECT_EQ(parts, Files(engines.path()));
    EXPECT_GE(parts.size(), 4u);
    ASSERT_TRUE(parts.count("dati.000.sha256"));
    // The success names the parts written, the first and the last, and the
    // hash file.
    const std::string last = std::prev(parts.end(), 2)->first;  // before dati.bin
    EXPECT_EQ(split.err, kAsk + "s\n" + kSplitDone + "fettafile-cli: scritte " +
                             std::to_string(parts.size() - 2) + " parti, da 'dati.000' a '" + last +
                             "', e i loro SHA-256 in 'dati.000.sha256'\n");

    fs::remove(ours / "dati.bin");
    const Result join = RunCli(
        ours.path(), {c.command == std::string("split") ? "join" : "unisci", "dati.000", "--si"});
    EXPECT_EQ(join.status, 0);
    EXPECT_EQ(join.err,
              kAskJoin + "s\n" + kJoinDone + "fettafile-cli: scritto il file 'dati.bin'\n");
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
    WriteFile(dir / "xy", PatternBytes(3 * kKb16));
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
        Refusal{"NoCommand",
                {},
                2,
                "fettafile-cli: manca il comando: suddividi, unisci o verifica\n" + kTryHelp},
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
        // a missing part: the platform's error, under "Errore #" and its
        // number, and the part the window names in its caption
        Refusal{"MissingPart",
                {"unisci", "--si", "sola.000"},
                1,
                kAskJoin + "s\nErrore #53: Impossibile trovare il file (file 'sola.002')\n" +
                    kJoinFailed,
                false,
                "sola.bin"},
        // a name of two characters, with or without its folder
        Refusal{"TwoCharacterName",
                {"suddividi", "--si", "xy", "16"},
                1,
                kAsk + "s\n" + kTooShort + kSplitFailed},
        Refusal{"TwoCharacterNameInItsFolder",
                {"suddividi", "--si", "./xy", "16"},
                1,
                kAsk + "s\n" + kTooShort + kSplitFailed},
        // No, since there is no terminal to ask on and no --si
        Refusal{"NoWithoutTerminalSplit",
                {"suddividi", "grande.bin", "16"},
                1,
                kAsk + "N\n" + kNothingWritten},
        Refusal{
            "NoWithoutTerminalJoin", {"join", "parte.000"}, 1, kAskJoin + "N\n" + kNothingWritten}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32  // pseudo-terminals and signals
// --- On a terminal ---------------------------------------------------------

struct TerminalCase {
    const char* name;
    std::vector<std::string> args;
    OnTerminal how;
    int status;
    std::string shownStart;  // the terminal, from the start
    std::string shownEnd{};  // and to its end (empty: the start is all)
    std::string err{};       // standard error, when it goes to a file
    // What the folder holds afterwards besides dati.bin (the 16 Kb parts of
    // a 40000-byte dati.bin, or the first parts of the large one).
    std::vector<std::string> parts{};
    int largeMiB = 0;        // dati.bin is this many MiB of zeros instead
    std::string lastDraw{};  // how the last progress line starts
    friend void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }
};

class CliTerminalTest : public ::testing::TestWithParam<TerminalCase> {};

const std::string kScritte3 =
    "fettafile-cli: scritte 3 parti, da 'dati.000' a 'dati.002', e i loro SHA-256 in "
    "'dati.000.sha256'\n";

// The command line's own words where the window has its caption and boxes:
// the question where the user sees it, the answer No, Ctrl-C, the progress
// line of work that lasts.
TEST_P(CliTerminalTest, SaysOnTheTerminalWhatTheWindowShows) {
    const TerminalCase& c = GetParam();
    TempDir dir;
    const bool large = c.largeMiB > 0;
    const std::string bytes = large ? std::string() : PatternBytes(40000, 3);
    if (large) {
        const int fd = open((dir / "dati.bin").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{c.largeMiB} << 20), 0);
        close(fd);
    } else {
        WriteFile(dir / "dati.bin", bytes);
    }
    const Result result = RunOnTerminal(dir.path(), c.args, c.how);
    EXPECT_EQ(result.status, c.status);
    if (c.shownEnd.empty()) {
        EXPECT_EQ(result.out, c.shownStart);
    } else {
        EXPECT_TRUE(result.out.starts_with(c.shownStart)) << result.out;
        EXPECT_TRUE(result.out.ends_with(c.shownEnd)) << result.out;
        const std::size_t last = result.out.rfind("\r\033[K");
        ASSERT_NE(last, std::string::npos) << result.out;
        EXPECT_EQ(result.out.compare(last + 4, c.lastDraw.size(), c.lastDraw), 0) << result.out;
        // The progress line ends before the next line starts.
        const std::size_t lineEnd = result.out.find('\n', last);
        ASSERT_NE(lineEnd, std::string::npos) << result.out;
        EXPECT_TRUE(result.out.compare(lineEnd + 1, 13, "fettafile-cli") == 0 ||
                    result.out.compare(lineEnd + 1, 10, "Fettafile:") == 0)
            << result.out;
        if (c.status == 130) {
            EXPECT_NE(result.out.find("fettafile-cli: interrotto; tolt", lineEnd),
                      std::string::npos)
                << result.out;
        }
    }
    EXPECT_EQ(result.err, c.err);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename() != "dati.bin")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    if (large && c.status == 0) {
        // As far as the work went: at least the parts it named.
        for (const std::string& part : c.parts)
            EXPECT_TRUE(std::find(names.begin(), names.end(), part) != names.end()) << part;
    } else {
        EXPECT_EQ(names, c.parts);
        if (!large) {
            EXPECT_TRUE(ReadFile(dir / "dati.bin") == bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliTerminalTest,
    ::testing::Values(
        // Standard error to a file, input from /dev/null: the question is
        // still asked on the terminal, and the file keeps it with its answer.
        TerminalCase{"QuestionOnTheTerminalWithStandardErrorToAFile",
                     {"suddividi", "dati.bin", "16"},
                     {.inputFromTerminal = false, .errorToFile = true, .typed = "s\n"},
                     0,
                     kAsk + "s\n",
                     "",
                     kAsk + "s\n" + kSplitDone + kScritte3,
                     {"dati.000", "dati.000.sha256", "dati.001", "dati.002"}},
        TerminalCase{"QuestionOnTheTerminal",
                     {"suddividi", "dati.bin", "16"},
                     {.typed = "s\n"},
                     0,
                     kAsk + "s\n" + kSplitDone + kScritte3,
                     "",
                     "",
                     {"dati.000", "dati.000.sha256", "dati.001", "dati.002"}},
        // After a No: that nothing was written, not the window's generic text.
        TerminalCase{"AnsweredNo",
                     {"suddividi", "dati.bin", "16"},
                     {.typed = "n\n"},
                     1,
                     kAsk + "n\n" + kNothingWritten},
        // Ctrl-C at the question: the line ends, nothing was written, 130.
        TerminalCase{"CtrlCAtTheQuestion",
                     {"suddividi", "dati.bin", "16"},
                     {.typed = "\x03"},
                     130,
                     kAsk + "^C\nfettafile-cli: interrotto; non è stato scritto nulla.\n"},
        TerminalCase{"CtrlCAtTheQuestionWithStandardErrorToAFile",
                     {"suddividi", "dati.bin", "16"},
                     {.inputFromTerminal = false, .errorToFile = true, .typed = "\x03"},
                     130,
                     kAsk + "^C\nfettafile-cli: interrotto; non è stato scritto nulla.\n",
                     "",
                     "fettafile-cli: interrotto; non è stato scritto nulla.\n"},
        // A split over in a moment shows no progress line.
        TerminalCase{"QuickSplitShowsNoProgress",
                     {"suddividi", "--si", "dati.bin", "16"},
                     {},
                     0,
                     kAsk + "s\n" + kSplitDone + kScritte3,
                     "",
                     "",
                     {"dati.000", "dati.000.sha256", "dati.001", "dati.002"}},
        // Work that lasts: the progress line, ending at 100 % above the
        // outcome.
        TerminalCase{"LastingSplitEndsAt100Percent",
                     {"suddividi", "--si", "dati.bin", "16384"},
                     {.stallAt = "dati.000"},
                     0,
                     kAsk + "s\n\r\033[K",
                     "mancano 0:00\n" + kSplitDone +
                         "fettafile-cli: scritte 17 parti, da 'dati.000' a 'dati.016', e i "
                         "loro SHA-256 in 'dati.000.sha256'\n",
                     "",
                     {"dati.000", "dati.016"},
                     256,
                     "100%  256,0 MiB di 256,0 MiB  "},
        // Ctrl-C during the work: the work stops and takes its parts away,
        // the progress line ends where it stopped, and the line after it
        // says so; 130.
        TerminalCase{"CtrlCDuringTheWork",
                     {"suddividi", "--si", "dati.bin", "16384"},
                     {.stallAt = "dati.000", .ctrlCAtProgress = true},
                     130,
                     kAsk + "s\n\r\033[K",
                     "'.\n",
                     "",
                     {},
                     1024,
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

#ifndef _WIN32  // signals
// --- Ctrl-C while the work runs --------------------------------------------

// How a run that the test interrupted ended.
struct Interrupted {
    bool caught = false;  // the signals came while the work ran
    bool exited = false;  // it exited, rather than a signal ending it
    int status = -1;
    std::string err;
};

// True once the program works on the split or join: files are open and
// Ctrl-C is watched.
using Working = std::function<bool(pid_t pid)>;

// Runs the real program in folder as a command run from a shell, with no
// terminal; once working says it works, stops it, sends it SIGINT, lets it
// go on, and sends `more` SIGINTs after the first has been taken.
Interrupted InterruptCli(const std::string& folder, const std::vector<std::string>& args,
                         const Working& working, int more) {
    Interrupted result;
    TempDir streams;
    const std::string err = streams / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> words = Words(args);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    SpawnAttributes attributes;
    const int spawned =
        posix_spawn(&pid, FETTAFILE_CLI, &actions, &attributes.attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "spawn failed";
        return result;
    }
    // Generous: the machine may be busy.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int status = 0;
    bool ended = false;
    while (!working(pid)) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;  // done before it could be interrupted
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "never started working";
            return result;
        }
    }
    if (!ended) {
        // Held still, so that the SIGINT lands while the work runs however
        // busy the machine is.
        kill(pid, SIGSTOP);
        if (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
            result.caught = true;
            kill(pid, SIGINT);
            kill(pid, SIGCONT);
            // The second SIGINT once the first has been taken, else the two
            // would make one.
            const std::string pending = "/proc/" + std::to_string(pid) + "/status";
            for (int sent = 0; sent < more; ++sent) {
                for (int wait = 0; wait < 10000; ++wait) {
                    const std::string text = ReadFile(pending);
                    const std::size_t at = text.find("ShdPnd:\t");
                    if (at == std::string::npos ||
                        (std::stoull(text.substr(at + 8, 16), nullptr, 16) &
                         (1ull << (SIGINT - 1))) == 0)
                        break;
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                kill(pid, SIGINT);
            }
            status = 0;
        }
        while (waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = ReadFile(err);
    return result;
}

// True while the process has a part of folder open past the first: a join
// that copies.
bool CopiesPastTheFirstPart(pid_t pid, const std::string& folder) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path open = fs::read_symlink(entry.path(), error);
        if (!error && open.parent_path() == fs::path(folder) &&
            std::regex_match(open.filename().string(), std::regex("dati\\.\\d{3}")) &&
            open.filename() != "dati.000") {
            return true;
        }
    }
    return false;
}

struct CtrlC {
    const char* name;
    const char* work;     // "split", "join" (a new file) or "join over" (dati.bin there)
    int interrupts;       // 1 or 2
    std::string stopped;  // the line after the first, once the work has stopped
    friend void PrintTo(const CtrlC& c, std::ostream* os) { *os << c.name; }
};

class CliCtrlCTest : public ::testing::TestWithParam<CtrlC> {};

// 64 MiB split in 512 parts, or joined from 64: Ctrl-C while the program
// works stops it, it takes away what it wrote and exits 130, the folder as
// it was; a second Ctrl-C right after ends it at once, leaving at worst the
// parts it says may stay.
TEST_P(CliCtrlCTest, StopsTakingAwayWhatItWrote) {
    const CtrlC& c = GetParam();
    const bool split = std::string(c.work) == "split";
    const std::string data = PatternBytes(std::size_t{64} << 20, 27);
    Interrupted result;
    std::map<std::string, std::string> before;
    std::unique_ptr<TempDir> dir;
    // Work over before the signal could land is tried again: it does not
    // tell how Ctrl-C is handled.
    for (int attempt = 0; attempt < 3 && !result.caught; ++attempt) {
        dir = std::make_unique<TempDir>();
        WriteFile(*dir / "dati.bin", data);
        if (!split) {
            RecordingUiServices quiet;
            ASSERT_TRUE(SplitFile(quiet, *dir / "dati.bin", 1024));
            if (std::string(c.work) == "join over")
                WriteFile(*dir / "dati.bin", "vecchio");
            else
                fs::remove(*dir / "dati.bin");
        }
        before = Files(dir->path());
        const std::vector<std::string> args =
            split ? std::vector<std::string>{"suddividi", "--si", "dati.bin", "128"}
                  : std::vector<std::string>{"unisci", "--si", "dati.000"};
        const std::string firstPart = *dir / "dati.000";
        result = InterruptCli(
            dir->path(), args,
            [&](pid_t pid) {
                return split ? fs::exists(firstPart) : CopiesPastTheFirstPart(pid, dir->path());
            },
            c.interrupts - 1);
    }
    ASSERT_TRUE(result.caught) << "the work always ended before the signal";
    EXPECT_TRUE(result.exited) << "a signal ended it: " << result.status;
    EXPECT_EQ(result.status, 130);
    const std::string asked = split ? kAsk : kAskJoin;
    ASSERT_TRUE(result.err.starts_with(asked + "s\n")) << result.err;
    const std::string said = result.err.substr(asked.size() + 2);
    std::smatch stopped;
    if (std::regex_match(said, stopped, std::regex(c.stopped))) {
        EXPECT_EQ(Files(dir->path()), before);
        return;
    }
    // Only a second Ctrl-C ends it before it has stopped; what stays then is
    // parts written, no further than the last one it names.
    ASSERT_EQ(c.interrupts, 2) << said;
    const std::regex mayStay(
        split ? "fettafile-cli: interrotto; (possono restare sul disco i file da 'dati\\.000' a "
                "'(dati\\.\\d{3})', l'ultimo incompleto|può restare sul disco il file "
                "'(dati\\.000)', incompleto)\\.\\n"
              : "fettafile-cli: interrotto; il file 'dati\\.bin' non è stato sostituito ed è "
                "rimasto com'era; quanto era stato ricomposto lo toglie il sistema, o ne resta "
                "un file nascosto con '\\.fettafile-' nel nome\\.\\n");
    std::smatch named;
    ASSERT_TRUE(std::regex_match(said, named, mayStay)) << said;
    const std::string last = named[2].matched ? named[2].str() : named[3].str();
    auto after = Files(dir->path());
    for (const auto& [name, what] : before) {
        EXPECT_EQ(after[name], what) << name;
        after.erase(name);
    }
    // On a file system with files without a name, a join leaves nothing.
    if (!split) {
        EXPECT_TRUE(after.empty());
    }
    for (const auto& [name, what] : after) {
        EXPECT_TRUE(std::regex_match(name, std::regex("dati\\.\\d{3}"))) << name;
        EXPECT_LE(name, last);
    }
}

const std::string kPartsTaken =
    "fettafile-cli: interrotto; (tolte le parti scritte, da 'dati\\.000' a 'dati\\.\\d{3}'|tolta "
    "la parte scritta, 'dati\\.000')\\.\\n";
const std::string kKeptAsItWas =
    "fettafile-cli: interrotto; tolto quanto era stato ricomposto: il file 'dati\\.bin' non è "
    "stato sostituito ed è rimasto com'era\\.\\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliCtrlCTest,
    ::testing::Values(
        CtrlC{"Split", "split", 1, kPartsTaken},
        CtrlC{"JoinToANewFile", "join", 1,
              "fettafile-cli: interrotto; tolto quanto era stato ricomposto: nessun file "
              "'dati\\.bin' è stato scritto\\.\\n"},
        CtrlC{"JoinOverAFile", "join over", 1, kKeptAsItWas},
        CtrlC{"SplitTwice", "split", 2, kPartsTaken},
        CtrlC{"JoinOverAFileTwice", "join over", 2, kKeptAsItWas}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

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

#ifndef _WIN32  // sha256sum beside the program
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

// A split writes the hash file unless told not to. It is what sha256sum
// prints for the parts and the file, and sha256sum -c accepts it, with the
// file beside the parts or without it; verifica then checks every byte, and
// the join too.
TEST(CliHashTest, SplitWritesWhatSha256sumChecksAndVerifyAndJoinUseIt) {
    TempDir dir;
    // 10 bytes short of five parts of 16 Kb: a header-only part past the count.
    const std::string data = PatternBytes(5 * kKb16 - 10, 8);
    WriteFile(dir / "dati.bin", data);
    const Result split = RunCli(dir.path(), {"suddividi", "--si", "dati.bin", "16"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.err, kAsk + "s\n" + kSplitDone +
                             "fettafile-cli: scritte 6 parti, da 'dati.000' a 'dati.005', e i loro "
                             "SHA-256 in 'dati.000.sha256'\n");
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

#endif

// --senza-sha256 writes no hash file, and takes away one an earlier split
// left, which no longer describes the parts; --sha256 is still taken.
TEST(CliHashTest, SplitWithoutHashesLeavesNoHashFile) {
    TempDir dir;
    WriteFile(dir / "dati.bin", PatternBytes(40000, 4));
    const Result hashed = RunCli(dir.path(), {"suddividi", "--si", "--sha256", "dati.bin", "16"});
    ASSERT_EQ(hashed.status, 0) << hashed.err;
    ASSERT_TRUE(fs::exists(dir / "dati.000.sha256"));
    WriteFile(dir / "dati.bin", PatternBytes(40000, 5));
    const Result plain =
        RunCli(dir.path(), {"suddividi", "--si", "--senza-sha256", "dati.bin", "16"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, kAsk + "s\n" + kSplitDone +
                             "fettafile-cli: scritte 3 parti, da 'dati.000' a 'dati.002'\n");
    std::vector<std::string> names;
    for (const auto& file : Files(dir.path()))
        names.push_back(file.first);
    EXPECT_EQ(names, (std::vector<std::string>{"dati.000", "dati.001", "dati.002", "dati.bin"}));
    const Result join = RunCli(dir.path(), {"unisci", "--si", "dati.000"});
    EXPECT_EQ(join.status, 0) << join.err;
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
    const Result noHashJoin = RunCli(dir.path(), {"unisci", "--senza-sha256", "dati.000"});
    EXPECT_EQ(noHashJoin.status, 2);
    EXPECT_EQ(noHashJoin.err, "fettafile-cli: --senza-sha256 vale solo per suddividi\n" + kTryHelp);
    const Result both =
        RunCli(dir.path(), {"suddividi", "--sha256", "--senza-sha256", "dati.000", "16"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "fettafile-cli: --sha256 e --senza-sha256 non vanno insieme\n" + kTryHelp);
    const Result not000 = RunCli(dir.path(), {"verifica", "dati.000.sha256"});
    EXPECT_EQ(not000.status, 1);
}

TEST(CliTest, HelpAndVersionGoToStandardOutput) {
    TempDir dir;
    for (const char* option : {"--help", "-h"}) {
        const Result help = RunCli(dir.path(), {"unisci", option});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with(
            "Uso: fettafile-cli suddividi [--si] [--senza-sha256] FILE [KB]\n"));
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
