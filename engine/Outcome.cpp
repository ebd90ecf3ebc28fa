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

void Outcome::Show(UiServices& ui) const {
    switch (kind_) {
        case Kind::Done:
        case Kind::Declined:
        case Kind::Stopped:
            return;
        case Kind::Refused:
            ui.user.MessageBox(prompt_, style_, title_);
            return;
        case Kind::Failed:
            ui.user.ErrorBox(status_.description(), "Errore #" + std::to_string(status_.number()),
                             about_);
            return;
    }
}

bool RunProcedure(UiServices& ui, const std::function<Outcome()>& body) noexcept {
    Outcome outcome = Outcome::Done();
    try {
        outcome = body();
    } catch (...) {
        outcome = Outcome::Failed(CaughtStatus());
    }
    try {
        ui.files.CloseAll();
        ui.user.Finished();
        outcome.Show(ui);
    } catch (...) {
        // The files are closed; a box that could not be shown changes nothing
        // in what is returned.
        ui.files.CloseAll();
        return false;
    }
    return outcome.IsDone();
}

}  // namespace fettafile
