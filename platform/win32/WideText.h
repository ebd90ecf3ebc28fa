#pragma once

#include <string>
#include <string_view>

namespace fettafile {

// The program's texts are UTF-8; the system's wide calls take UTF-16. These
// convert at that edge. Invalid sequences become U+FFFD; NULs are kept, so a
// filter list with its separating NULs survives the trip.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace fettafile
