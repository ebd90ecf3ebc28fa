#pragma once

// The check both the splitter and the joiner make before writing: is there
// room for what they are about to write?

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Outcome.h"
#include "platform/FileServices.h"

namespace fettafile {

// The refusal for a folder that cannot hold `needed` more bytes, or nothing
// when it can (or when its free room cannot be learnt: then the writes
// themselves will tell).
std::optional<Outcome> CheckFreeSpace(FileServices& ui, const std::string& folder,
                                      std::uint64_t needed, const std::string& what);

}  // namespace fettafile
