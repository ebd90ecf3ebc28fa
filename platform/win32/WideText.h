#pragma once

#include <string>
#include <string_view>

#include "platform/Status.h"

namespace fettafile {

// The program keeps its texts and paths in UTF-8; Windows takes them in
// UTF-16. Widen is false for text that is not valid UTF-8.
bool Widen(std::string_view utf8, std::wstring* wide);
std::wstring Widen(std::string_view utf8);  // invalid sequences become U+FFFD
std::string Narrow(std::wstring_view wide);

// The form of path Windows' wide calls take: '/' turned into '\', made
// absolute against the current folder the way Windows reads a path (the dots
// and spaces that end a name dropped, "." and ".." resolved), and prefixed
// with \\?\ (\\?\UNC\ for \\server\share\...) so that no length limit of
// 260 characters applies. Refused with "Nome o numero di file non valido"
// (Fault::BadName): a name that is a device (CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9, CONIN$, CONOUT$, with any extension, in any folder),
// a path into the device namespace (\\.\...), text that is not UTF-8, empty
// text. A path holding a NUL names no file: Fault::NotFound.
Status SystemPath(const std::string& path, std::wstring* system);

// True when a path's component names a device rather than a file.
bool IsDeviceName(std::wstring_view component);

// The path as the user would write it: without the \\?\ prefix.
std::string DisplayPath(std::wstring_view system);

}  // namespace fettafile
