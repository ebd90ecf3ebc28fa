#include "ui/terminal/TerminalUserInterface.h"

#include <cmath>
#include <utility>

#include "platform/Console.h"
#include "platform/Text.h"

namespace fettafile {

namespace {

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
    if (!streams.inIsTerminal || !streams.errIsTerminal) {
        // Standard input or error is a file or a pipe: the question goes to
        // the terminal the user types on, when there is one.
        streams.tty = OpenTerminal();
        streams.closeTty = streams.tty != nullptr;
    }
    return streams;
}

TerminalUserInterface::TerminalUserInterface(bool assumeYes, Streams streams)
    : assumeYes_(assumeYes), streams_(std::move(streams)) {}

TerminalUserInterface::~TerminalUserInterface() {
    if (streams_.closeTty && streams_.tty != nullptr)
        std::fclose(streams_.tty);
}

void TerminalUserInterface::WriteLocked(const std::string& text) {
    if (state_ == TerminalState::Ending)
        return;
    WriteText(streams_.err, text);
}

void TerminalUserInterface::TellLocked(const std::string& text) {
    if (state_ == TerminalState::Ending)
        return;
    // Standard error goes to a file: the user at the terminal reads it too.
    // The terminal's stream may be held by the read of an answer: its
    // descriptor is written to directly.
    if (streams_.tty != nullptr && !streams_.errIsTerminal)
        WriteAround(streams_.tty, text);
    WriteLocked(text);
}

void TerminalUserInterface::Write(const std::string& text) {
    std::lock_guard lock(mutex_);
    WriteLocked(text);
}

MbAnswer TerminalUserInterface::MessageBox(const std::string& prompt, MbStyle style,
                                           const std::optional<std::string>& title) {
    EndProgress();
    const std::string line = title.value_or(kAppTitle) + ": " + prompt;
    if (MbButtons(style) == MbStyle::YesNo)
        return Ask(line);
    Write(line + "\n");
    return MbAnswer::Ok;
}

MbAnswer TerminalUserInterface::Ask(const std::string& question) {
    const std::string prompt = question + " [s/N] ";
    {
        // After Ctrl-C the work is to stop, not to go on.
        std::lock_guard lock(mutex_);
        if (stopRequested_ || state_ == TerminalState::Ending)
            return MbAnswer::No;
    }
    if (assumeYes_) {
        Write(prompt + "s\n");
        return MbAnswer::Yes;
    }
    // Where the question is asked and answered: standard error and input
    // when both are the terminal, else the terminal itself; with none, No.
    std::FILE* ask = nullptr;
    std::FILE* answerFrom = nullptr;
    if (streams_.inIsTerminal && streams_.errIsTerminal) {
        ask = streams_.err;
        answerFrom = streams_.in;
    } else if (streams_.tty != nullptr) {
        ask = answerFrom = streams_.tty;
    }
    if (answerFrom == nullptr) {
        Write(prompt + "N\n");
        return MbAnswer::No;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopRequested_ || state_ == TerminalState::Ending)
            return MbAnswer::No;
        std::fputs(prompt.c_str(), ask);
        std::fflush(ask);
        state_ = TerminalState::Asking;
    }
    std::string answer;
    int c;
    while ((c = std::fgetc(answerFrom)) != EOF && c != '\n')
        answer += static_cast<char>(c);
    const std::size_t first = answer.find_first_not_of(" \t");
    const bool yes = first != std::string::npos && (answer[first] == 's' || answer[first] == 'S' ||
                                                    answer[first] == 'y' || answer[first] == 'Y');
    {
        std::lock_guard lock(mutex_);
        if (state_ == TerminalState::Asking)
            state_ = TerminalState::Working;
        if (c == EOF && state_ != TerminalState::Ending) {
            std::fputs("\n", ask);
            std::fflush(ask);
        }
        // Standard error that is not the terminal keeps the question and
        // its answer too, in the order of the other lines.
        if (!streams_.errIsTerminal)
            WriteLocked(prompt + (yes ? "s" : "N") + "\n");
    }
    return yes ? MbAnswer::Yes : MbAnswer::No;
}

MbAnswer TerminalUserInterface::ErrorBox(const std::string& prompt, const std::string& title,
                                         const std::string& about) {
    // The window's caption names the part or file; a terminal has none.
    return MessageBox(about.empty() ? prompt : prompt + " (" + about + ")",
                      MbStyle::IconExclamation, title);
}

void TerminalUserInterface::Writing(const std::string& path, bool replaces) {
    std::lock_guard lock(mutex_);
    if (written_.count++ == 0)
        written_.first = path;
    written_.last = path;
    written_.replaces = replaces;
}

TerminalUserInterface::Written TerminalUserInterface::WrittenFiles() const {
    std::lock_guard lock(mutex_);
    return written_;
}

void TerminalUserInterface::Progress(std::int64_t done, std::int64_t total) {
    if (!streams_.errIsTerminal)
        return;
    std::lock_guard lock(mutex_);
    const Clock::time_point now = streams_.now();
    if (line_ == Line::None) {
        line_ = Line::Timing;
        start_ = now;
    }
    const bool last = total > 0 && done >= total;
    // Work that is over in a moment shows no line; the line of work that
    // lasts is redrawn a few times a second, and always at its end.
    if (now - start_ < kProgressDelay)
        return;
    if (line_ == Line::Shown && !last && now - lastDrawn_ < kRedrawInterval)
        return;
    lastDrawn_ = now;
    line_ = Line::Shown;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    WriteLocked("\r\033[K" + ProgressLine(done, total, seconds));
}

void TerminalUserInterface::EndProgress() {
    std::lock_guard lock(mutex_);
    // The line stays, ending where the work ended: at 100 % when it is done.
    if (line_ == Line::Shown)
        WriteLocked("\n");
    line_ = Line::None;
}

void TerminalUserInterface::Finished() {
    EndProgress();
    std::lock_guard lock(mutex_);
    if (state_ != TerminalState::Ending)
        state_ = TerminalState::Finished;
}

void TerminalUserInterface::SetWork(Work work) {
    std::lock_guard lock(mutex_);
    work_ = work;
}

bool TerminalUserInterface::StopRequested() {
    std::lock_guard lock(mutex_);
    return stopRequested_;
}

void TerminalUserInterface::TellStopped() {
    std::lock_guard lock(mutex_);
    TellLocked(InterruptedLine(work_, written_, true));
}

bool TerminalUserInterface::Interrupt() {
    std::lock_guard lock(mutex_);
    // Once the work has ended, the disk is as it stays: the program ends by
    // itself in a moment, saying how the work ended.
    if (state_ == TerminalState::Ending || state_ == TerminalState::Finished)
        return state_ == TerminalState::Ending;
    if (!stopRequested_ && state_ != TerminalState::Asking) {
        stopRequested_ = true;
        return false;
    }
    // The line of the question or of the progress ends first.
    if (state_ == TerminalState::Asking) {
        if (streams_.inIsTerminal && streams_.errIsTerminal)
            WriteLocked("\n");
        else
            WriteAround(streams_.tty, "\n");
    } else if (line_ == Line::Shown) {
        WriteLocked("\n");
    }
    TellLocked(InterruptedLine(work_, written_, false));
    line_ = Line::None;
    state_ = TerminalState::Ending;
    return true;
}

std::string TerminalUserInterface::InterruptedLine(Work work, const Written& written,
                                                   bool stopped) {
    std::string what;
    const std::string file = "'" + written.last + "'";
    // What a join had written has no name, or a hidden one, until it is
    // complete: a stop takes it away; a program that ends at once leaves it
    // to the system (a file without a name, or one Windows deletes on
    // closing), or, where the file system has no such files, hidden.
    const std::string unfinished =
        "quanto era stato ricomposto lo toglie il sistema, o ne resta un file nascosto con "
        "'.fettafile-' nel nome";
    const std::string kept =
        written.replaces ? "il file " + file + " non è stato sostituito ed è rimasto com'era"
                         : "nessun file " + file + " è stato scritto";
    if (written.count == 0) {
        what = "non è stato scritto nulla.";
    } else if (work == Work::Join) {
        what = stopped ? "tolto quanto era stato ricomposto: " + kept + "."
                       : kept + "; " + unfinished + ".";
    } else if (stopped) {
        what = written.count == 1
                   ? "tolta la parte scritta, " + file + "."
                   : "tolte le parti scritte, da '" + written.first + "' a " + file + ".";
    } else {
        what = written.count == 1 ? "può restare sul disco il file " + file + ", incompleto."
                                  : "possono restare sul disco i file da '" + written.first +
                                        "' a " + file + ", l'ultimo incompleto.";
    }
    return "fettafile-cli: interrotto; " + what + "\n";
}

std::string TerminalUserInterface::ProgressLine(std::int64_t done, std::int64_t total,
                                                double seconds) {
    std::string line;
    if (total > 0) {
        char percent[16];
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
        const double speed = static_cast<double>(done) / seconds;
        line += "  " + ReadableSize(speed, SizeStyle::Progress) + "/s";
        if (total > 0)
            line += "  mancano " + Duration(static_cast<double>(total - done) / speed);
    }
    return line;
}

}  // namespace fettafile
