#include "Engine.h"

namespace fettafile {

bool SplitFile(UiServices&, const std::string&, std::int64_t) { return false; }

}  // namespace fettafile
