#pragma once

#include "platform/Status.h"

namespace fettafile {

// The error a system error code (errno) stands for: the program's error
// number and Italian description, and the fault the program decides on. 0 is
// success. A code the table does not know keeps the system's own description
// after an Italian lead-in, under err::SystemBase plus the code.
Status StatusFromErrno(int code);

}  // namespace fettafile
