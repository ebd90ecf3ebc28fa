/*
 * Drives the terminal interface without a terminal: questions are read from a memory buffer,
 * output is collected in another, and time is a field the tests set by hand. Make builds the
 * interface around those streams and that clock; a test then calls it and compares Written with
 * the exact text expected. One fixture holds one pair of streams, so a test that loops over cases
 * must rewind the output and close the old input before it calls Make again. ProgressLine needs
 * none of this and is checked directly on numbers.
 */
#include "platform/terminal/TerminalUserInterface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fettafile {
namespace {

using namespace std::chrono_literals;

// The adapter on memory streams, with a clock the test moves.
class TerminalTest : public ::testing::Test {
protected:
    ~TerminalTest() override {
        if (in_)
            std::fclose(in_);
        // The stream is closed before the buffer is freed: closing still flushes into the buffer
        // and may move it, and the pointer to free is the one left after that.
        std::fclose(err_);
        std::free(errBuffer_);
    }

    // The input is copied into a field because the memory stream reads from that very buffer after
    // Make has returned. The extra byte is the text's terminator, so an empty input still gives a
    // buffer of one byte; fmemopen may refuse a size of zero.
    TerminalUserInterface Make(bool assumeYes, bool inTerminal, bool errTerminal,
                               const std::string& input = "") {
        input_ = input;
        in_ = fmemopen(input_.data(), input_.size() + 1, "r");
        TerminalUserInterface::Streams streams;
        streams.in = in_;
        streams.err = err_;
        streams.inIsTerminal = inTerminal;
        streams.errIsTerminal = errTerminal;
        // Reads the field at the moment of the call, so moving now_ after Make also moves the
        // interface's time.
        streams.now = [this] { return now_; };
        return TerminalUserInterface(assumeYes, streams);
    }
    // The flush is what brings errBuffer_ and errSize_ up to date; before it they may describe
    // older text or a buffer since moved.
    std::string Written() {
        std::fflush(err_);
        return std::string(errBuffer_, errSize_);
    }

    std::string input_;
    std::FILE* in_ = nullptr;
    char* errBuffer_ = nullptr;
    std::size_t errSize_ = 0;
    // Must stay below the buffer and size fields: members are initialized in order of declaration,
    // and their own initializers would otherwise wipe what open_memstream stored in them.
    std::FILE* err_ = open_memstream(&errBuffer_, &errSize_);
    TerminalUserInterface::Clock::time_point now_{};
};

TEST_F(TerminalTest, QuestionsAreAnsweredFromTheTerminalOrBySi) {
    struct {
        const char* name;
        bool assumeYes, inTerminal;
        std::string input;
        int answer;
        // Empty where a line was typed, since the terminal itself shows the typing and its line
        // end. Otherwise the interface finishes the line: with the answer it assumed, or with a
        // bare line end when the input ran out.
        const char* echoed;  // what follows "[s/N] "
    } cases[] = {
        {"s", false, true, "s\n", IDYES, ""},
        {"Sì", false, true, "  Sì\n", IDYES, ""},
        {"yes", false, true, "yes\n", IDYES, ""},
        {"empty line", false, true, "\n", IDNO, ""},
        {"no", false, true, "no\n", IDNO, ""},
        {"other", false, true, "ok\n", IDNO, ""},
        {"end of input", false, true, "", IDNO, "\n"},
        {"no terminal", false, false, "s\n", IDNO, "N\n"},
        {"--si", true, false, "", IDYES, "s\n"},
        {"--si on a terminal", true, true, "n\n", IDYES, "s\n"},
    };
    for (const auto& c : cases) {
        errSize_ = 0;
        // After a rewind the reported size follows the write position, so a short text is not
        // followed by the tail of a longer one from the case before.
        std::fseek(err_, 0, SEEK_SET);
        if (in_)
            std::fclose(in_);
        TerminalUserInterface ui = Make(c.assumeYes, c.inTerminal, false, c.input);
        EXPECT_EQ(ui.MessageBox("Suddivido il file?", MB_YESNO | MB_ICONQUESTION, "Split?"),
                  c.answer)
            << c.name;
        EXPECT_EQ(Written(), std::string("Split?: Suddivido il file? [s/N] ") + c.echoed) << c.name;
    }
}

// A box without a title is headed by the program's name. An OK box returns IDOK though there is no
// input to read.
TEST_F(TerminalTest, BoxesAreLinesWithTheirTitle) {
    TerminalUserInterface ui = Make(false, true, true);
    EXPECT_EQ(ui.MessageBox("Il file è già stato suddiviso!", MB_OK), IDOK);
    EXPECT_EQ(
        ui.MessageBox("Il file 'x' non è stato trovato!", MB_ICONEXCLAMATION, "File inesistente!"),
        IDOK);
    EXPECT_EQ(Written(),
              "Fettafile: Il file è già stato suddiviso!\n"
              "File inesistente!: Il file 'x' non è stato trovato!\n");
}

TEST_F(TerminalTest, ProgressIsRedrawnAtMostTenTimesASecondAndOnlyOnATerminal) {
    for (bool terminal : {true, false}) {
        errSize_ = 0;
        std::fseek(err_, 0, SEEK_SET);
        if (in_)
            std::fclose(in_);
        TerminalUserInterface ui = Make(true, terminal, terminal);
        now_ = {};
        // 2 seconds of progress reports every 10 ms.
        for (int i = 0; i <= 200; ++i) {
            // 1000 bytes every 10 ms, a steady 100000 bytes per second.
            ui.Progress(i * 1000, 200000);
            now_ += 10ms;
        }
        ui.Finished();
        ui.MessageBox("Fatto", MB_OK);
        const std::string written = Written();
        if (!terminal) {
            EXPECT_EQ(written, "Fettafile: Fatto\n");
            continue;
        }
        std::size_t draws = 0;
        for (std::size_t at = written.find("\r\033[K"); at != std::string::npos;
             at = written.find("\r\033[K", at + 1)) {
            ++draws;
        }
        // 21 redraws (0 s, 0.1 s, ... 2 s) and the erasing at the end.
        EXPECT_EQ(draws, 22u) << written;
        // The redraw at 1 s: 100000 of 200000 bytes is 97,7 of 195,3 KiB, and the 100000 left take
        // one more second.
        EXPECT_NE(written.find("\r\033[K 50%  97,7 KiB di 195,3 KiB  97,7 KiB/s  mancano 0:01"),
                  std::string::npos)
            << written;
        // The last erase comes right before the box, so no progress text stays in front of it.
        EXPECT_TRUE(written.ends_with("\r\033[KFettafile: Fatto\n")) << written;
    }
}

// With no time elapsed the line has no speed or time left, and with a total of zero no percentage
// or time left. Time left is the remaining bytes over the average speed: 10 MiB of 10 GiB in 1 s
// leaves 10230 MiB at 10 MiB/s, 1023 s or 17:03. Hours appear in front when needed and are not
// folded into days.
TEST(ProgressLineTest, ReadsPercentBytesSpeedAndTimeLeft) {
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
