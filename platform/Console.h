#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fettafile {

// The standard streams of a program run from a terminal, the same on every
// system: texts are UTF-8 inside the program. On Windows a console takes
// them as wide characters, so that the Italian texts show right whatever the
// console's code page; a file or a pipe gets the UTF-8 bytes, with the same
// line ends as on every other system.

// Prepares the process's standard streams; once, at the start.
void PrepareStandardStreams();
// True when stream is a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);
// Writes text to stream and flushes it.
void WriteText(std::FILE* stream, std::string_view text);
// The terminal the user types on, open for reading and writing, when the
// program has one (a controlling terminal on POSIX); null otherwise, and
// always on Windows, where a question is asked only on a console.
std::FILE* OpenTerminal();
// Writes text to stream's descriptor at once, past the stream's buffer and
// its lock, which a read waiting for an answer may hold.
void WriteAround(std::FILE* stream, std::string_view text);
// The program's arguments in UTF-8, without the program's name. On Windows
// they come from the wide command line: argv holds them in the code page,
// where a name outside it is lost.
std::vector<std::string> Arguments(int argc, char** argv);

// While it lives, each Ctrl-C (SIGINT on POSIX, Ctrl-C or Ctrl-Break on a
// Windows console) runs onInterrupt, on a thread of its own or the system's;
// when it answers true the program ends at once with kInterruptedStatus, as
// a shell reports a program that Ctrl-C ended. When it answers false the
// program goes on, and the next Ctrl-C runs it again.
inline constexpr int kInterruptedStatus = 130;
class InterruptWatch {
public:
    explicit InterruptWatch(std::function<bool()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fettafile
