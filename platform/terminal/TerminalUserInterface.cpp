#include "platform/terminal/TerminalUserInterface.h"

#include <cmath>

#include "platform/terminal/Console.h"

namespace fettafile {

namespace {

// Sizes in binary units with an Italian decimal comma: "1,5 MiB".
std::string Bytes(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%.0f %s", bytes, kUnits[unit]);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[unit]);
        for (char* c = text; *c; ++c) {
            if (*c == '.')
                *c = ',';
        }
    }
    return text;
}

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
    streams.inIsTerminal = IsTerminal(stdin);
    streams.errIsTerminal = IsTerminal(stderr);
    return streams;
}

TerminalUserInterface::TerminalUserInterface(bool assumeYes, Streams streams)
    : assumeYes_(assumeYes), streams_(std::move(streams)) {}

void TerminalUserInterface::Write(const std::string& text) {
    WriteText(streams_.err, text);
}

int TerminalUserInterface::MessageBox(const std::string& prompt, int style,
                                      const std::optional<std::string>& title) {
    EndProgress();
    const std::string line = title.value_or(kAppTitle) + ": " + prompt;
    if (MbButtons(style) != MB_YESNO) {
        Write(line + "\n");
        return IDOK;
    }
    Write(line + " [s/N] ");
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
    while ((c = std::fgetc(streams_.in)) != EOF && c != '\n')
        answer += static_cast<char>(c);
    if (c == EOF)
        Write("\n");
    const std::size_t first = answer.find_first_not_of(" \t");
    if (first == std::string::npos)
        return IDNO;
    const char a = answer[first];
    return (a == 's' || a == 'S' || a == 'y' || a == 'Y') ? IDYES : IDNO;
}

void TerminalUserInterface::SetCaption(const std::string& text) {
    if (text == "Terminato")
        EndProgress();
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
        std::snprintf(percent, sizeof percent, "%3lld%%",
                      static_cast<long long>(done * 100.0 / static_cast<double>(total)));
        line = std::string(percent) + "  " + Bytes(static_cast<double>(done)) + " di " +
               Bytes(static_cast<double>(total));
    } else {
        line = Bytes(static_cast<double>(done));
    }
    // Speed and time left need some time to go by first.
    if (seconds >= 0.05 && done > 0) {
        const double speed = static_cast<double>(done) / seconds;
        line += "  " + Bytes(speed) + "/s";
        if (total > 0)
            line += "  mancano " + Duration(static_cast<double>(total - done) / speed);
    }
    return line;
}

}  // namespace fettafile
