/*
 * Writes boxes, questions and one progress line to the err stream, and reads answers from the in
 * stream. The first Progress call starts the clock and draws at once; later calls redraw no sooner
 * than kRedrawInterval after the last drawing. EndProgress erases the line and clears both flags,
 * so the next Progress call starts a new timing.
 */
#include "platform/terminal/TerminalUserInterface.h"

#include <unistd.h>

#include <cmath>

#include "platform/Text.h"

namespace fettafile {

namespace {

// Rounds before splitting, so 59.6 seconds reads "1:00" and not "0:60"; 3725 seconds reads
// "1:02:05".
std::string Duration(double seconds) {
    const long long whole = std::llround(seconds);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

TerminalUserInterface::Streams TerminalUserInterface::Standard() {
    Streams streams;
    streams.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
    streams.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    return streams;
}

TerminalUserInterface::TerminalUserInterface(bool assumeYes, Streams streams)
    : assumeYes_(assumeYes), streams_(std::move(streams)) {}

void TerminalUserInterface::Write(const std::string& text) {
    std::fputs(text.c_str(), streams_.err);
    std::fflush(streams_.err);
}

int TerminalUserInterface::MessageBox(const std::string& prompt, int style,
                                      const std::optional<std::string>& title) {
    // Erases the progress line first, or the box's text would be appended to it.
    EndProgress();
    const std::string line = title.value_or(kAppTitle) + ": " + prompt;
    if (MbButtons(style) != MB_YESNO) {
        Write(line + "\n");
        return IDOK;
    }
    Write(line + " [s/N] ");
    // Tested before the terminal check, so that assumeYes also holds when input is a file or a
    // pipe.
    if (assumeYes_) {
        Write("s\n");
        return IDYES;
    }
    if (!streams_.inIsTerminal) {
        Write("N\n");
        return IDNO;
    }
    std::string answer;
    int c;
    // The line is read to its end, so that the rest of it does not answer the next question. c is
    // an int to keep EOF apart from the byte 0xFF.
    while ((c = std::fgetc(streams_.in)) != EOF && c != '\n')
        answer += static_cast<char>(c);
    // No line end was typed, so one is written here; what was read before the end of input still
    // counts as the answer.
    if (c == EOF)
        Write("\n");
    const std::size_t first = answer.find_first_not_of(" \t");
    if (first == std::string::npos)
        return IDNO;
    const char a = answer[first];
    return (a == 's' || a == 'S' || a == 'y' || a == 'Y') ? IDYES : IDNO;
}

void TerminalUserInterface::Progress(std::int64_t done, std::int64_t total) {
    if (!streams_.errIsTerminal)
        return;
    const Clock::time_point now = streams_.now();
    if (!running_) {
        running_ = true;
        start_ = now;
    } else if (shown_ && now - lastDrawn_ < kRedrawInterval) {
        return;
    }
    lastDrawn_ = now;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // "\r" goes back to the line's start and "\033[K" erases it, so a shorter line leaves nothing
    // of a longer one behind.
    Write("\r\033[K" + ProgressLine(done, total, seconds));
}

void TerminalUserInterface::EndProgress() {
    if (shown_)
        Write("\r\033[K");
    shown_ = false;
    running_ = false;
}

std::string TerminalUserInterface::ProgressLine(std::int64_t done, std::int64_t total,
                                                double seconds) {
    std::string line;
    if (total > 0) {
        char percent[16];
        // The cast drops the fraction: 999 of 1000 shows 99%, and 100% waits for the last byte.
        std::snprintf(percent, sizeof percent, "%3lld%%",
                      static_cast<long long>(done * 100.0 / static_cast<double>(total)));
        line = std::string(percent) + "  " +
               ReadableSize(static_cast<double>(done), SizeStyle::Progress) + " di " +
               ReadableSize(static_cast<double>(total), SizeStyle::Progress);
    } else {
        line = ReadableSize(static_cast<double>(done), SizeStyle::Progress);
    }
    // Speed and time left need some time to go by first.
    if (seconds >= 0.05 && done > 0) {
        // With 50 of 200 bytes done in 2 seconds, the speed is 25 bytes a second and the 150 left
        // take 6 seconds, shown as "0:06".
        const double speed = static_cast<double>(done) / seconds;
        line += "  " + ReadableSize(speed, SizeStyle::Progress) + "/s";
        if (total > 0)
            line += "  mancano " + Duration(static_cast<double>(total - done) / speed);
    }
    return line;
}

}  // namespace fettafile
