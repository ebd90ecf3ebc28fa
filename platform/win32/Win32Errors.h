#pragma once

#include <cstdint>

#include "platform/Status.h"

namespace fettafile {

// The one table from Windows error codes (GetLastError) to the program's
// error numbers, Italian descriptions and faults. A code the table does not
// hold is err::SystemBase plus the code, with Windows' own description (in
// Italian where Windows has it) after an Italian lead-in.
Status StatusFromWin32(std::uint32_t code);

// StatusFromWin32 of the calling thread's last error.
Status LastWin32Error();

}  // namespace fettafile
