#pragma once

#include <cstdio>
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
// The program's arguments in UTF-8, without the program's name. On Windows
// they come from the wide command line: argv holds them in the code page,
// where a name outside it is lost.
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace fettafile
