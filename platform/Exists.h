#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace fettafile {

// True when path names at least one ordinary file: a regular file (links are
// followed) that is not hidden (FileInfo::hidden). Directories do not count. "*" and "?" in the
// last component match like a file pattern; a directory path ending in "/" counts when the
// directory holds such a file. A path that cannot be examined, or that holds a NUL, counts as not
// found.
bool Exists(FileSystem& fs, const std::string& path);

}  // namespace fettafile
