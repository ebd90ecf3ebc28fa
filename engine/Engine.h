#pragma once

#include <cstdint>
#include <string>

#include "platform/UiServices.h"

namespace fettafile {

// Cuts Filename into parts of Filesize kilobytes next to it, after asking the
// user. True when every part has been written.
bool SplitFile(UiServices& ui, const std::string& Filename, std::int64_t Filesize);

// The same, and beside the parts a hash file (HashFilePath of the first
// part) with the SHA-256 of each part and of the whole file, in sha256sum's
// format, computed as the file is read.
bool SplitFileWithHashes(UiServices& ui, const std::string& Filename, std::int64_t Filesize);

// Rebuilds a split file from its first part Filename (a path ending in
// "000"), after asking the user. True when every part has been copied.
bool AssembleFile(UiServices& ui, const std::string& Filename);

}  // namespace fettafile
