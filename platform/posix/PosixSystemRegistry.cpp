// The registry where the system has none: the read-only hive installed with
// the program.
#include "platform/posix/HiveRegistry.h"

namespace fettafile {

std::unique_ptr<Registry> OpenSystemRegistry() {
    return std::make_unique<HiveRegistry>(DefaultHivePath());
}

}  // namespace fettafile
