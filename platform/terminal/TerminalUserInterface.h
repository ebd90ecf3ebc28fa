#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/UserInterface.h"

namespace fettafile {

// The user-interface port on a text terminal, for the command-line program:
// boxes become lines on standard error ("title: text"), questions are asked
// there and answered from standard input, and while a split or join runs,
// a progress line is redrawn when standard error is a terminal.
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
        std::function<Clock::time_point()> now = &Clock::now;
    };
    // The process's standard input and error, each looked at for a terminal.
    static Streams Standard();

    static constexpr std::chrono::milliseconds kRedrawInterval{100};

    // assumeYes answers every question Yes without asking.
    explicit TerminalUserInterface(bool assumeYes, Streams streams = Standard());

    // Questions (MB_YESNO) are answered Yes only by a line that starts with
    // "s" or "y", in either case; with no terminal to ask on, the answer is
    // No. Every other box is one line and returns IDOK.
    int MessageBox(const std::string& prompt, int style,
                   const std::optional<std::string>& title = std::nullopt) override;
    // Captions are the window's: the terminal shows the progress line.
    void SetCaption(const std::string& text) override { (void)text; }
    void Refresh() override {}
    void Progress(std::int64_t done, std::int64_t total) override;
    // Takes the progress line away.
    void Finished() override { EndProgress(); }

    // The progress line as it reads after `done` bytes of `total` in
    // `seconds`: percent, bytes, speed and time left.
    static std::string ProgressLine(std::int64_t done, std::int64_t total, double seconds);

private:
    void EndProgress();
    void Write(const std::string& text);

    bool assumeYes_;
    Streams streams_;
    bool running_ = false;  // between the first progress and its end
    bool shown_ = false;    // a progress line is on screen
    Clock::time_point start_{};
    Clock::time_point lastDrawn_{};
};

}  // namespace fettafile
