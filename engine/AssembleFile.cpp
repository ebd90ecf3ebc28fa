#include "Engine.h"

namespace fettafile {

bool AssembleFile(UiServices&, const std::string&) { return false; }

}  // namespace fettafile
