/*
 * Checks the exact text TerminalUserInterface writes and the answers it returns, running it on
 * memory streams, socket pairs and a clock that moves only when a test moves it. Tests with a case
 * table rewind the captured error stream, build a new adapter for each row, drive it and compare
 * the text. The interrupt tests follow one order: Writing and Progress while the work runs,
 * Interrupt, Finished, then TellStopped or a box. The fixture owns the in and err streams, and
 * each adapter is a local that ends before they are closed. The format of the progress line is
 * tested apart, through a static function that needs no streams.
 */
#include "ui/terminal/TerminalUserInterface.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace fettafile {
namespace {

using namespace std::chrono_literals;

// The adapter on memory streams, with a clock the test moves.
class TerminalTest : public ::testing::Test {
protected:
    // err_ is closed before its buffer is freed, because fclose flushes and may still write to or
    // move that buffer; open_memstream leaves freeing it to the caller. in_ stays null until a
    // test opens it, and fclose must not be given null.
    ~TerminalTest() override {
        if (in_)
            std::fclose(in_);
        std::fclose(err_);
        std::free(errBuffer_);
    }

    // Overwrites in_ without closing it, so a test that calls this in a loop has to close the
    // previous stream first. tty is not set here; the test that needs one fills in Streams by
    // hand.
    TerminalUserInterface Make(bool assumeYes, bool inTerminal, bool errTerminal,
                               const std::string& input = "") {
        // fmemopen reads straight from this memory, so the text is kept in a member that outlives
        // the call.
        input_ = input;
        // The extra byte is the string's own terminating null. It keeps the size at 1 for empty
        // input, since some C libraries refuse a size of 0.
        in_ = fmemopen(input_.data(), input_.size() + 1, "r");
        TerminalUserInterface::Streams streams;
        streams.in = in_;
        streams.err = err_;
        streams.inIsTerminal = inTerminal;
        streams.errIsTerminal = errTerminal;
        // Reads now_ through the fixture at each call, so a test can move the time after the
        // adapter is built.
        streams.now = [this] { return now_; };
        return TerminalUserInterface(assumeYes, streams);
    }
    std::string Written() {
        // open_memstream brings errBuffer_ and errSize_ up to date only on a flush or close;
        // without this they could hold an old pointer or length.
        std::fflush(err_);
        return std::string(errBuffer_, errSize_);
    }

    std::string input_;
    std::FILE* in_ = nullptr;
    char* errBuffer_ = nullptr;
    std::size_t errSize_ = 0;
    // Declared after the two members it fills: members are initialized in declaration order, and
    // their initializers would otherwise run after open_memstream had been given their addresses.
    std::FILE* err_ = open_memstream(&errBuffer_, &errSize_);
    TerminalUserInterface::Clock::time_point now_{};
};

TEST_F(TerminalTest, QuestionsAreAnsweredFromTheTerminalOrBySi) {
    // A typed line is echoed by the terminal itself, so the adapter adds nothing after the prompt.
    // At end of input it supplies the missing line break, and when nobody is asked it writes the
    // answer it settled on. Blanks and capitals around a yes do not matter, and whatever is not a
    // yes counts as No. In the last row the waiting "n" loses to --si.
    struct {
        const char* name;
        bool assumeYes, inTerminal;
        std::string input;
        MbAnswer answer;
        const char* echoed;  // what follows "[s/N] "
    } cases[] = {
        {"s", false, true, "s\n", MbAnswer::Yes, ""},
        {"Sì", false, true, "  Sì\n", MbAnswer::Yes, ""},
        {"yes", false, true, "yes\n", MbAnswer::Yes, ""},
        {"empty line", false, true, "\n", MbAnswer::No, ""},
        {"no", false, true, "no\n", MbAnswer::No, ""},
        {"other", false, true, "ok\n", MbAnswer::No, ""},
        {"end of input", false, true, "", MbAnswer::No, "\n"},
        {"no terminal", false, false, "s\n", MbAnswer::No, "N\n"},
        {"--si", true, false, "", MbAnswer::Yes, "s\n"},
        {"--si on a terminal", true, true, "n\n", MbAnswer::Yes, "s\n"},
    };
    for (const auto& c : cases) {
        // Rewinding makes the next case write over the previous text. After a flush the size
        // follows the stream position, so a short text is not read back with the tail of a longer
        // one.
        errSize_ = 0;
        std::fseek(err_, 0, SEEK_SET);
        if (in_)
            std::fclose(in_);
        TerminalUserInterface ui = Make(c.assumeYes, c.inTerminal, c.inTerminal, c.input);
        EXPECT_EQ(
            ui.MessageBox("Suddivido il file?", MbStyle::YesNo | MbStyle::IconQuestion, "Split?"),
            c.answer)
            << c.name;
        EXPECT_EQ(Written(), std::string("Split?: Suddivido il file? [s/N] ") + c.echoed) << c.name;
    }
}

TEST_F(TerminalTest, BoxesAreLinesWithTheirTitle) {
    TerminalUserInterface ui = Make(false, true, true);
    // With no title given, the line starts with "Fettafile"; the icon flag in the next call leaves
    // no trace in the text.
    EXPECT_EQ(ui.MessageBox("Il file è già stato suddiviso!", MbStyle::Ok), MbAnswer::Ok);
    EXPECT_EQ(ui.MessageBox("Il file 'x' non è stato trovato!", MbStyle::IconExclamation,
                            "File inesistente!"),
              MbAnswer::Ok);
    EXPECT_EQ(Written(),
              "Fettafile: Il file è già stato suddiviso!\n"
              "File inesistente!: Il file 'x' non è stato trovato!\n");
}

// Standard input or error not the terminal: the question goes to the
// terminal itself, and standard error, when it is a file, keeps the question
// with its answer.
TEST_F(TerminalTest, QuestionsGoToTheTerminalWhenStandardInputOrErrorIsNotIt) {
    struct {
        const char* name;
        bool inTerminal, errTerminal;
        std::string typed;
        MbAnswer answer;
        const char* kept;  // what standard error keeps
    } cases[] = {
        {"yes, input from a file", false, false, "s\n", MbAnswer::Yes,
         "Split?: Suddivido il file? [s/N] s\n"},
        {"no, input the terminal", true, false, "no\n", MbAnswer::No,
         "Split?: Suddivido il file? [s/N] N\n"},
        {"terminal closed", false, false, "", MbAnswer::No, "Split?: Suddivido il file? [s/N] N\n"},
        // Standard error on the terminal already shows the question there.
        {"input from a pipe", false, true, "sì\n", MbAnswer::Yes, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errSize_ = 0;
        std::fseek(err_, 0, SEEK_SET);
        // The adapter gets pair[0] as its terminal, while the test plays the person at pair[1]:
        // what it writes there is typed text, and what it reads there is what the screen would
        // show.
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        // Typed before the question is asked. The socket holds the bytes until the adapter reads
        // them, so no second thread is needed.
        ASSERT_EQ(write(pair[1], c.typed.data(), c.typed.size()),
                  static_cast<ssize_t>(c.typed.size()));
        // Closing only the writing side gives the adapter an end of input, while the test can
        // still read the question from pair[1].
        if (c.typed.empty())
            shutdown(pair[1], SHUT_WR);
        // Comes after the ASSERT checks on purpose of order: a failed one returns from the test,
        // and the destructor would then close an already closed in_ again.
        if (in_)
            std::fclose(in_);
        TerminalUserInterface::Streams streams;
        in_ = fmemopen(nullptr, 1, "r");  // never read: the terminal answers
        streams.in = in_;
        streams.err = err_;
        streams.inIsTerminal = c.inTerminal;
        streams.errIsTerminal = c.errTerminal;
        streams.tty = fdopen(pair[0], "r+");
        streams.closeTty = true;
        {
            // The adapter lives in its own block so that it has ended before the test reads the
            // other side of the pair.
            TerminalUserInterface ui(false, streams);
            EXPECT_EQ(ui.MessageBox("Suddivido il file?", MbStyle::YesNo | MbStyle::IconQuestion,
                                    "Split?"),
                      c.answer);
        }
        char seen[256] = {};
        // One byte is held back for the terminating null. A failed read gives -1, which the
        // comparison below treats as empty text rather than as a huge length.
        const ssize_t n = read(pair[1], seen, sizeof seen - 1);
        close(pair[1]);
        EXPECT_EQ(std::string(seen, n > 0 ? static_cast<std::size_t>(n) : 0),
                  std::string("Split?: Suddivido il file? [s/N] ") + (c.typed.empty() ? "\n" : ""));
        EXPECT_EQ(Written(), c.kept);
    }
}

TEST_F(TerminalTest, ErrorLinesNameWhatTheyAreAbout) {
    TerminalUserInterface ui = Make(true, false, false);
    // The third argument goes in brackets after the message; when it is empty, as in the next
    // call, the brackets are left out too.
    ui.ErrorBox("Impossibile trovare il file", "Errore #53", "file 'dati.003'");
    ui.ErrorBox("Overflow", "Errore #6", "");
    EXPECT_EQ(Written(),
              "Errore #53: Impossibile trovare il file (file 'dati.003')\n"
              "Errore #6: Overflow\n");
}

TEST_F(TerminalTest, ProgressShowsOnlyForWorkThatLastsAndEndsAt100Percent) {
    // Reports come every 10 ms, so 30 of them end at 0.3 s, before the first line is due. With 200
    // the draws fall on reports 50, 60 and so on up to 200, which makes 16.
    struct {
        const char* name;
        bool terminal;
        int reports;  // every 10 ms, the last one at the whole
        std::size_t draws;
    } cases[] = {
        // 0.3 seconds: no line at all.
        {"short", true, 30, 0},
        // 2 seconds: from 0.5 s, every 0.1 s: 16 lines, the last at 100 %.
        {"long", true, 200, 16},
        {"not a terminal", false, 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errSize_ = 0;
        std::fseek(err_, 0, SEEK_SET);
        if (in_)
            std::fclose(in_);
        TerminalUserInterface ui = Make(true, c.terminal, c.terminal);
        now_ = {};
        for (int i = 0; i <= c.reports; ++i) {
            // Report 0 is made at time zero and starts the measure; the last one has done equal to
            // total.
            ui.Progress(i * 1000, c.reports * 1000);
            now_ += 10ms;
        }
        ui.Finished();
        ui.MessageBox("Fatto", MbStyle::Ok);
        const std::string written = Written();
        std::size_t draws = 0;
        // Each draw starts by returning to the first column and erasing the line, so counting that
        // sequence counts the draws.
        for (std::size_t at = written.find("\r\033[K"); at != std::string::npos;
             at = written.find("\r\033[K", at + 1)) {
            ++draws;
        }
        EXPECT_EQ(draws, c.draws) << written;
        if (c.draws == 0) {
            EXPECT_EQ(written, "Fettafile: Fatto\n");
            continue;
        }
        // The first draw is report 50: 50000 of 200000 bytes, which is 25 % and 48,8 KiB. At the
        // end 200000 bytes in 2 s give 97,7 KiB/s.
        EXPECT_TRUE(written.starts_with("\r\033[K 25%  48,8 KiB di 195,3 KiB")) << written;
        // The line stays on screen, at 100 %, above what follows.
        EXPECT_TRUE(
            written.ends_with("\r\033[K100%  195,3 KiB di 195,3 KiB  97,7 KiB/s  "
                              "mancano 0:00\nFettafile: Fatto\n"))
            << written;
    }
}

using Work = TerminalUserInterface::Work;

// Files the work had started when Ctrl-C came.
struct Started {
    Work work;
    // Kept in the order the files are started, because the messages for several parts name just
    // the first and the last.
    std::vector<std::pair<std::string, bool>> writing;  // path, replaces
};

const Started kNothing{Work::Split, {}};
const Started kOnePart{Work::Split, {{"dati.000", false}}};
const Started kParts{Work::Split, {{"dati.000", false}, {"dati.001", false}, {"dati.002", false}}};
const Started kNewJoin{Work::Join, {{"dati.bin", false}}};
// Differs from kNewJoin only in the replaces flag, which decides whether the message says that no
// file was written or that the old one is as it was.
const Started kReplacingJoin{Work::Join, {{"dati.bin", true}}};

// The first Ctrl-C only asks the work to stop; once it has stopped, the
// program says what the stop took away, after the progress line, which
// stays where the work stopped.
TEST_F(TerminalTest, FirstCtrlCStopsTheWorkAndSaysWhatItTookAway) {
    // At 1 s, 500 of 1000 bytes are done: 500 B/s, with 500 bytes and so 1 s to go. The final line
    // break keeps the message off the progress line.
    const std::string line = "\r\033[K 50%  500 B di 1000 B  500 B/s  mancano 0:01\n";
    struct {
        const char* name;
        Started started;
        bool progress;
        std::string written;
    } cases[] = {
        {"before writing", kNothing, false,
         "fettafile-cli: interrotto; non è stato scritto nulla.\n"},
        {"one part", kOnePart, false,
         "fettafile-cli: interrotto; tolta la parte scritta, 'dati.000'.\n"},
        {"parts", kParts, true,
         line + "fettafile-cli: interrotto; tolte le parti scritte, da 'dati.000' a "
                "'dati.002'.\n"},
        {"new joined file", kNewJoin, true,
         line + "fettafile-cli: interrotto; tolto quanto era stato ricomposto: nessun file "
                "'dati.bin' è stato scritto.\n"},
        {"replacing", kReplacingJoin, false,
         "fettafile-cli: interrotto; tolto quanto era stato ricomposto: il file 'dati.bin' non "
         "è stato sostituito ed è rimasto com'era.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errSize_ = 0;
        std::fseek(err_, 0, SEEK_SET);
        if (in_)
            std::fclose(in_);
        TerminalUserInterface ui = Make(true, true, true);
        // The kind of work picks the wording: written parts for a split, the rejoined file for a
        // join.
        ui.SetWork(c.started.work);
        now_ = {};
        for (const auto& [path, replaces] : c.started.writing)
            ui.Writing(path, replaces);
        if (c.progress) {
            // At time zero this report draws nothing; the one a second later is past the 0.5 s
            // threshold and gives the single line expected.
            ui.Progress(0, 1000);
            now_ += 1s;
            ui.Progress(500, 1000);
        }
        EXPECT_FALSE(ui.StopRequested());
        // False means that the program goes on and lets the work stop by itself; the work learns
        // of it through StopRequested.
        EXPECT_FALSE(ui.Interrupt());
        EXPECT_TRUE(ui.StopRequested());
        ui.Finished();
        ui.TellStopped();
        EXPECT_EQ(Written(), c.written);
    }
}

// A stop that the work did not end with: it failed with a box of its own,
// or it was past its last stop and finished. The lines are those of any
// such end, and Ctrl-C once the work has ended changes nothing.
TEST_F(TerminalTest, CtrlCTheWorkDidNotStopForLeavesItsOwnEnd) {
    struct {
        const char* name;
        bool errorBox;  // the work's failure box after Ctrl-C
        const char* commandBox;
        std::string written;
    } cases[] = {
        {"failed", true, "Errore durante la suddivisione del file...",
         "Errore #61: Disco pieno (file 'dati.001')\n"
         "Fettafile: Errore durante la suddivisione del file...\n"},
        {"finished", false, "Operazione completata correttamente.",
         "Fettafile: Operazione completata correttamente.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errSize_ = 0;
        std::fseek(err_, 0, SEEK_SET);
        if (in_)
            std::fclose(in_);
        TerminalUserInterface ui = Make(true, true, true);
        // Three parts are under way, yet the expected text never mentions them: without a call to
        // TellStopped, the Ctrl-C leaves no line of its own.
        for (const auto& [path, replaces] : kParts.writing)
            ui.Writing(path, replaces);
        EXPECT_FALSE(ui.Interrupt());
        ui.Finished();
        // The work has ended: a second Ctrl-C no longer ends the program.
        EXPECT_FALSE(ui.Interrupt());
        if (c.errorBox)
            ui.ErrorBox("Disco pieno", "Errore #61", "file 'dati.001'");
        // Must still be printed although a stop was requested, unlike after a second Ctrl-C during
        // the work.
        ui.MessageBox(c.commandBox, MbStyle::Ok);
        EXPECT_EQ(Written(), c.written);
    }
}

// A second Ctrl-C while the work stops: the line in progress ends, the
// program is to end at once, and the line says what may stay on disk;
// nothing reaches the screen afterwards.
TEST_F(TerminalTest, SecondCtrlCEndsAtOnceSayingWhatMayStay) {
    const std::string line = "\r\033[K 50%  500 B di 1000 B  500 B/s  mancano 0:01\n";
    // Shared by both join cases. The file under its final name is untouched in either, so the text
    // speaks only of a hidden file that may remain.
    const std::string unfinished =
        "quanto era stato ricomposto lo toglie il sistema, o ne resta un file nascosto con "
        "'.fettafile-' nel nome.\n";
    struct {
        const char* name;
        Started started;
        bool progress;
        std::string written;
    } cases[] = {
        {"before writing", kNothing, false,
         "fettafile-cli: interrotto; non è stato scritto nulla.\n"},
        {"one part", kOnePart, false,
         "fettafile-cli: interrotto; può restare sul disco il file 'dati.000', incompleto.\n"},
        {"parts", kParts, true,
         line + "fettafile-cli: interrotto; possono restare sul disco i file da 'dati.000' a "
                "'dati.002', l'ultimo incompleto.\n"},
        {"new joined file", kNewJoin, true,
         line + "fettafile-cli: interrotto; nessun file 'dati.bin' è stato scritto; " + unfinished},
        {"replacing", kReplacingJoin, false,
         "fettafile-cli: interrotto; il file 'dati.bin' non è stato sostituito ed è rimasto "
         "com'era; " +
             unfinished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errSize_ = 0;
        std::fseek(err_, 0, SEEK_SET);
        if (in_)
            std::fclose(in_);
        TerminalUserInterface ui = Make(true, true, true);
        ui.SetWork(c.started.work);
        now_ = {};
        for (const auto& [path, replaces] : c.started.writing)
            ui.Writing(path, replaces);
        if (c.progress) {
            ui.Progress(0, 1000);
            now_ += 1s;
            ui.Progress(500, 1000);
        }
        EXPECT_FALSE(ui.Interrupt());
        // True tells the caller to end the program now. The message is already written by then,
        // since TellStopped below adds nothing.
        EXPECT_TRUE(ui.Interrupt());
        // Nothing more reaches the screen afterwards.
        now_ += 1s;
        // In the rows with progress the last draw is a full second old, far beyond the 0.1 s
        // between draws, so the silence comes from the interrupt and not from the pacing.
        ui.Progress(900, 1000);
        ui.Finished();
        ui.TellStopped();
        ui.MessageBox("Errore durante la suddivisione del file...", MbStyle::Ok);
        EXPECT_EQ(Written(), c.written);
    }
}

// A question asked after Ctrl-C is answered No without being asked, even
// with --si: nothing is written, and the stop says so.
TEST_F(TerminalTest, QuestionAfterCtrlCIsAnsweredNoWithoutAsking) {
    for (const bool assumeYes : {false, true}) {
        SCOPED_TRACE(assumeYes ? "--si" : "on the terminal");
        errSize_ = 0;
        std::fseek(err_, 0, SEEK_SET);
        if (in_)
            std::fclose(in_);
        // The waiting "s" would be a yes, and so would --si in the second round; the No can only
        // come from the interrupt.
        TerminalUserInterface ui = Make(assumeYes, true, true, "s\n");
        EXPECT_FALSE(ui.Interrupt());
        EXPECT_EQ(
            ui.MessageBox("Suddivido il file?", MbStyle::YesNo | MbStyle::IconQuestion, "Split?"),
            MbAnswer::No);
        ui.Finished();
        ui.TellStopped();
        EXPECT_EQ(Written(), "fettafile-cli: interrotto; non è stato scritto nulla.\n");
    }
}

TEST(ProgressLineTest, ReadsPercentBytesSpeedAndTimeLeft) {
    // Time left is the remaining bytes over the average speed: 10 MiB of 10 GiB in 1 s leaves 1023
    // s, shown as 17:03. Hours appear when needed and are not folded into days. A total of 0 drops
    // the percentage and the time left, and 1000 B stays in bytes because the units step at 1024.
    struct {
        std::int64_t done, total;
        double seconds;
        const char* line;
    } cases[] = {
        {0, 1073741824, 0, "  0%  0 B di 1,0 GiB"},
        {536870912, 1073741824, 2, " 50%  512,0 MiB di 1,0 GiB  256,0 MiB/s  mancano 0:02"},
        {1073741824, 1073741824, 4, "100%  1,0 GiB di 1,0 GiB  256,0 MiB/s  mancano 0:00"},
        {10485760, 10737418240, 1, "  0%  10,0 MiB di 10,0 GiB  10,0 MiB/s  mancano 17:03"},
        {1048576, 0, 1, "1,0 MiB  1,0 MiB/s"},
        {1000, 375000000000, 1, "  0%  1000 B di 349,2 GiB  1000 B/s  mancano 104166:39:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalUserInterface::ProgressLine(c.done, c.total, c.seconds), c.line);
    }
}

}  // namespace
}  // namespace fettafile
