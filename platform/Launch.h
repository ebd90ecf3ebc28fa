#pragma once

#include <string>

#include "platform/Status.h"

namespace fettafile {

// Starts the program that path names, without arguments and without waiting
// for it. The text is the program's path as it stands: no shell reads it and
// it is not split at spaces; a relative path counts from the current folder.
//
// The program runs detached: in a session of its own, not a child of this
// process (nothing is left to reap, and it keeps running after Fettafile
// ends), with only the standard descriptors inherited. Its window takes the
// focus as the desktop gives it to a newly started program; nothing here
// holds it back. A program that cannot be started (missing, not executable,
// a text with a NUL in it) is an error.
Status Launch(const std::string& path);

}  // namespace fettafile
