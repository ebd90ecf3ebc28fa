#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/UserInterface.h"

namespace fettafile {

// Where a command of the command-line program stands, for its Ctrl-C.
enum class TerminalState {
    Working,   // before, between or during the command's steps
    Asking,    // a question waits for its answer
    Finished,  // the work has ended: the disk is as it stays
    Ending,    // the program ends at once: nothing more is written
};

// The user-interface port on a text terminal, for the command-line program:
// boxes become lines on standard error ("title: text"), questions are asked
// on the terminal, and while a split or join that lasts runs, a progress
// line is redrawn when standard error is a terminal.
class TerminalUserInterface : public UserInterface {
public:
    using Clock = std::chrono::steady_clock;

    // Where the adapter reads and writes; tests put streams and a clock of
    // their own in place of the process's.
    struct Streams {
        std::FILE* in = stdin;
        std::FILE* err = stderr;
        bool inIsTerminal = false;
        bool errIsTerminal = false;
        // The controlling terminal, open for reading and writing, when
        // standard input or error is not it: questions are asked there.
        std::FILE* tty = nullptr;
        bool closeTty = false;  // tty is the adapter's to close
        std::function<Clock::time_point()> now = &Clock::now;
    };
    // The process's standard input and error, each looked at for a terminal,
    // and the controlling terminal when either is not one.
    static Streams Standard();

    static constexpr std::chrono::milliseconds kRedrawInterval{100};
    // Work that ends sooner shows no progress line.
    static constexpr std::chrono::milliseconds kProgressDelay{500};

    // assumeYes answers every question Yes without asking.
    explicit TerminalUserInterface(bool assumeYes, Streams streams = Standard());
    ~TerminalUserInterface() override;
    TerminalUserInterface& operator=(const TerminalUserInterface&) = delete;

    // Questions (MbStyle::YesNo) are answered Yes only by a line that starts with
    // "s" or "y", in either case; with no terminal to ask on, the answer is
    // No. Every other box is one line and returns MbAnswer::Ok.
    MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                        const std::optional<std::string>& title = std::nullopt) override;
    // The box's line, followed by what the failing operation was working on.
    MbAnswer ErrorBox(const std::string& prompt, const std::string& title,
                      const std::string& about) override;
    // Captions are the window's: the terminal shows the progress line.
    void SetCaption(const std::string& text) override { (void)text; }
    void Refresh() override {}
    void Progress(std::int64_t done, std::int64_t total) override;
    void Writing(const std::string& path, bool replaces) override;
    // Ends the progress line, which stays on screen where the work ended.
    void Finished() override;

    // The files the work has started writing: how many, the first and the
    // last, and whether the last one replaces an existing file.
    struct Written {
        int count = 0;
        std::string first, last;
        bool replaces = false;
    };
    Written WrittenFiles() const;

    // What the program does: how the files it writes are told apart.
    enum class Work { Split, Join };
    void SetWork(Work work);

    // Ctrl-C, from another thread than the one doing the work. The first
    // one asks the work to stop (StopRequested answers true from then on,
    // and a question asked later is answered No without asking); it answers
    // false, and the program goes on until the work has stopped. A second
    // one while the work stops, or the first one while a question waits for
    // its answer (nothing is written before it), ends the progress line or
    // the question, says what may stay on disk and answers true: the program
    // is to end at once, and nothing more is written. Once the work has
    // ended, Ctrl-C changes nothing.
    bool Interrupt();
    bool StopRequested() override;
    // Says, after a stop, what the stop took away: the program's line in
    // place of the command's failure box.
    void TellStopped();

    // The line that says, after the files written, what the stop took away
    // (stopped true) or what an end at once may leave on disk.
    static std::string InterruptedLine(Work work, const Written& written, bool stopped);

    // The progress line as it reads after `done` bytes of `total` in
    // `seconds`: percent, bytes, speed and time left.
    static std::string ProgressLine(std::int64_t done, std::int64_t total, double seconds);

private:
    void EndProgress();
    void Write(const std::string& text);
    void WriteLocked(const std::string& text);
    MbAnswer Ask(const std::string& question);
    // Writes text to standard error and, when that goes elsewhere, to the
    // terminal the user pressed Ctrl-C on.
    void TellLocked(const std::string& text);

    bool assumeYes_;
    Streams streams_;
    mutable std::mutex mutex_;  // guards the outputs and what follows
    // Where the command stands; a stop asked for by Ctrl-C.
    TerminalState state_ = TerminalState::Working;
    bool stopRequested_ = false;
    // The progress line: none, timed since the first progress but not drawn
    // yet, or on screen.
    enum class Line { None, Timing, Shown } line_ = Line::None;
    Work work_ = Work::Split;
    Clock::time_point start_{};
    Clock::time_point lastDrawn_{};
    Written written_;
};

}  // namespace fettafile
