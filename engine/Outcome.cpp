#include "engine/Outcome.h"

#include <new>

namespace fettafile {

namespace {

// Errors that do not come from a file operation.
Status OutOfMemory() {
    return Status(7, "Memoria esaurita");
}
Status InternalError() {
    return Status(51, "Errore interno");
}

}  // namespace

Status CaughtStatus() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    } catch (...) {
        return InternalError();
    }
}

}  // namespace fettafile
