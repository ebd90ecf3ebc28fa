/*
 * Takes a request to split or join a file from the question through the engine's work to the boxes
 * that report the result. SplitFile, SplitFileWithHashes and AssembleFile do it all in one call
 * through Procedure, while a Command divides it into Begin, Work and End, so the work can run
 * apart from the boxes. Begin comes first, Work follows only on Start::Work, and its outcome goes
 * to End. Both routes share Asked and ShowOutcome.
 */
#include "ui/Commands.h"

#include "engine/Engine.h"
#include "platform/Text.h"

namespace fettafile {

// Reads optional spaces, digits, optional spaces and an optional "kb" in either case. Within the
// limits " 700 Kb " gives 700, while "", "-5", "700 k" and "700 kbx" give nothing.
std::optional<std::int64_t> ParseTypedPartSize(std::string_view text) {
    std::size_t i = 0;
    auto skipSpaces = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    skipSpaces();
    std::int64_t value = 0;
    const std::size_t digitsStart = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested at each digit, so a long run of digits stops early and value never passes ten
        // times the limit plus nine.
        if (value > kMaxTypedPartSize)
            return std::nullopt;
    }
    if (i == digitsStart)
        return std::nullopt;
    skipSpaces();
    // The length test comes first because two characters are read; a lone "k" is left over and
    // fails the end test below.
    if (i + 2 <= text.size() && (text[i] == 'k' || text[i] == 'K') &&
        (text[i + 1] == 'b' || text[i + 1] == 'B')) {
        i += 2;
        skipSpaces();
    }
    // The minimum waits until the end, as the first digits of a valid number may lie below it.
    if (i != text.size() || value < kMinTypedPartSize)
        return std::nullopt;
    return value;
}

// When this returns false the user has already been told why, so the caller needs no box of its
// own.
bool CheckFileExists(UiServices& ui, const std::string& Filename) {
    if (Filename.empty()) {
        ui.user.MessageBox("Devi prima selezionare il file da suddividere o da ricomporre",
                           MbStyle::IconExclamation, "Nessun file selezionato!");
        return false;
    }
    if (ui.Exists(Filename))
        return true;
    ui.user.MessageBox("Il file '" + Filename + "' non è stato trovato!", MbStyle::IconExclamation,
                       "File inesistente!");
    return false;
}

BoxText SplitQuestion() {
    return {"Suddivido il file?", MbStyle::YesNo | MbStyle::IconQuestion, "Split?"};
}

BoxText JoinQuestion() {
    return {"Ricompongo il file?", MbStyle::YesNo | MbStyle::IconQuestion | MbStyle::DefButton2,
            "Ricomponi"};
}

// Done, Declined and Stopped show nothing here. A refusal brings its own prompt, style and title;
// a failure shows its description with the error number.
void ShowOutcome(UserInterface& user, const Outcome& outcome) {
    switch (outcome.kind()) {
        case Outcome::Kind::Done:
        case Outcome::Kind::Declined:
        case Outcome::Kind::Stopped:
            return;
        case Outcome::Kind::Refused:
            user.MessageBox(outcome.prompt(), outcome.style(), outcome.title());
            return;
        case Outcome::Kind::Failed:
            user.ErrorBox(outcome.status().description(),
                          "Errore #" + std::to_string(outcome.status().number()), outcome.about());
            return;
    }
}

namespace {

bool Asked(UserInterface& user, const BoxText& box) {
    // Any answer but No counts as consent.
    return user.MessageBox(box.prompt, box.style, box.title) != MbAnswer::No;
}

// A procedure of the design: the question, the work, the outcome's box.
bool Procedure(UiServices& ui, const BoxText& question, const WorkCall& work) {
    // Starting from Declined lets a No take the same path as finished work: files closed, Finished
    // called, no box, false returned.
    Outcome outcome = Outcome::Declined();
    if (Asked(ui.user, question))
        outcome = work(ui, ui.user, ui.user);
    // Comes before ShowOutcome so that no file stays open while a box waits for the user.
    ui.files.CloseAll();
    ui.user.Finished();
    ShowOutcome(ui.user, outcome);
    return outcome.IsDone();
}

}  // namespace

bool SplitFile(UiServices& ui, const std::string& Filename, std::int64_t Filesize) {
    return Procedure(ui, SplitQuestion(),
                     [&](FileServices& disk, ProgressSink& sink, StopToken& stop) {
                         // The last argument is all that sets this apart from SplitFileWithHashes.
                         return Split(disk, sink, stop, Filename, Filesize, false);
                     });
}

bool SplitFileWithHashes(UiServices& ui, const std::string& Filename, std::int64_t Filesize) {
    return Procedure(ui, SplitQuestion(),
                     [&](FileServices& disk, ProgressSink& sink, StopToken& stop) {
                         return Split(disk, sink, stop, Filename, Filesize, true);
                     });
}

bool AssembleFile(UiServices& ui, const std::string& Filename) {
    return Procedure(ui, JoinQuestion(),
                     [&](FileServices& disk, ProgressSink& sink, StopToken& stop) {
                         return Join(disk, sink, stop, Filename);
                     });
}

Command Command::Split(const std::string& Filename, std::optional<std::int64_t> size,
                       const std::string& sizeText, const std::string& successText,
                       SplitWork work) {
    Command command;
    // The refusal is only stored here; Begin shows it.
    if (!size) {
        command.refusal_ = BoxText{"La grandezza '" + sizeText +
                                       "' non è valida. Scegli una grandezza dell'elenco o "
                                       "scrivi un numero di Kb da " +
                                       std::to_string(kMinTypedPartSize) + " a " +
                                       std::to_string(kMaxTypedPartSize) + ".",
                                   MbStyle::IconExclamation, "Grandezza non valida"};
    }
    command.question_ = SplitQuestion();
    // The work keeps its own copies of the name and the size, since it runs after this call has
    // returned. The 0 stands in for a missing size, and such a command is refused in Begin before
    // Work.
    command.work_ = [work = std::move(work), Filename, kilobytes = size.value_or(0)](
                        FileServices& disk, ProgressSink& sink, StopToken& stop) {
        return work(disk, sink, stop, Filename, kilobytes);
    };
    command.successText_ = successText;
    command.failureText_ = "Errore durante la suddivisione del file...";
    return command;
}

Command Command::Join(const std::string& Filename, const std::string& successText, JoinWork work) {
    Command command;
    // A name ending in "000" passes, such as film.000; film.001 gets the refusal.
    if (LastCharacters(Filename, 3) != "000") {
        command.refusal_ = BoxText{
            "Non è un'estensione valida per un file suddiviso. Devi selezionare il primo dei "
            "file.",
            MbStyle::IconExclamation, "Errore!"};
    }
    command.question_ = JoinQuestion();
    command.work_ = [work = std::move(work), Filename](FileServices& disk, ProgressSink& sink,
                                                       StopToken& stop) {
        return work(disk, sink, stop, Filename);
    };
    command.successText_ = successText;
    command.failureText_ = "Errore durante la ricomposizione del file...";
    return command;
}

Command::Start Command::Begin(UserInterface& user) const {
    // A refusal comes before the question, so the user is not asked to confirm work that will not
    // start.
    if (refusal_) {
        user.MessageBox(refusal_->prompt, refusal_->style, refusal_->title);
        return Start::Refused;
    }
    return Asked(user, question_) ? Start::Work : Start::Declined;
}

// An exception from the work becomes a Failed outcome, so End reports it like any other failure.
// The files are closed here because the exception may have cut the work short with some still
// open.
Outcome Command::Work(FileServices& disk, ProgressSink& sink, StopToken& stop) const noexcept {
    try {
        return work_(disk, sink, stop);
    } catch (...) {
        disk.files.CloseAll();
        return Outcome::Failed(CaughtStatus());
    }
}

// Finished comes before the boxes. A failure shows two of them, the error and then failureText_;
// work that was stopped shows only failureText_.
bool Command::End(UserInterface& user, const Outcome& outcome) const {
    user.Finished();
    ShowOutcome(user, outcome);
    ShowResult(user, outcome.IsDone());
    return outcome.IsDone();
}

void Command::ShowResult(UserInterface& user, bool done) const {
    user.MessageBox(done ? successText_ : failureText_, MbStyle::Ok);
}

}  // namespace fettafile
