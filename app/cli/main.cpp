// fettafile-cli: the splitter and the joiner from a terminal, with the
// window's checks and texts, and no Qt.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/HashFile.h"
#include "engine/Outcome.h"
#include "engine/PartFormat.h"
#include "engine/VerifySet.h"
#include "platform/Console.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "platform/Version.h"
#include "ui/Commands.h"
#include "ui/terminal/TerminalUserInterface.h"

namespace {

using namespace fettafile;

// For a command line that cannot be carried out as written; 1 stands for a command that was
// understood but did not succeed. kHelp states both numbers, so they change together.
constexpr int kUsageError = 2;

const char* const kHelp =
    "Uso: fettafile-cli suddividi [--si] [--senza-sha256] FILE [KB]\n"
    "     fettafile-cli unisci [--si] PRIMA_PARTE\n"
    "     fettafile-cli verifica PRIMA_PARTE\n"
    "Suddivide un file in parti numerate accanto ad esso (foto.zip diventa foto.000,\n"
    "foto.001, ...) o lo ricompone dalla prima parte, quella che termina con 000.\n"
    "\n"
    "  suddividi, split  taglia FILE in parti di KB kilobyte (da 16 a 2097151,\n"
    "                    seguito o no da Kb; 1440 se manca)\n"
    "  unisci, join      ricompone il file da PRIMA_PARTE\n"
    "  verifica, verify  controlla le parti di PRIMA_PARTE senza scrivere nulla: una\n"
    "                    riga per parte, poi il file ricomposto e l'esito\n"
    "  --si              risponde sì alla domanda senza chiedere\n"
    "  --senza-sha256    non scrive PRIMA_PARTE.sha256 (e toglie quello di una\n"
    "                    suddivisione precedente, che non descrive più le parti)\n"
    "  --sha256          scrive PRIMA_PARTE.sha256, come senza opzioni\n"
    "  -h, --help        mostra questo aiuto ed esce\n"
    "  -v, --version     mostra la versione ed esce\n"
    "\n"
    "La domanda viene posta sul terminale, anche quando lo standard error va in un\n"
    "file; senza un terminale e senza --si la risposta è no e non viene scritto\n"
    "nulla. Le parti hanno ciascuna un'intestazione di 16 byte in più; al massimo\n"
    "999 parti. Unisci sostituisce senza chiedere un file già presente.\n"
    "Suddividi scrive accanto alle parti PRIMA_PARTE.sha256, lo SHA-256 di ogni\n"
    "parte e del file nel formato di sha256sum: può viaggiare con le parti.\n"
    "Se accanto alle parti c'è, unisci e verifica controllano ogni parte con esso;\n"
    "senza, l'unione funziona come prima e verifica legge solo intestazioni e\n"
    "lunghezze. Le parti e il file degli hash sono sul disco prima del messaggio\n"
    "di riuscita.\n"
    "Stato di uscita: 0 riuscito (per verifica: le parti ricompongono il file);\n"
    "1 non riuscito, risposta no o grandezza non valida; 2 comando o argomenti non\n"
    "validi; 130 interrotto (Ctrl-C).\n"
    "Ctrl-C ferma il lavoro e toglie quanto ha scritto: le parti, o il file\n"
    "ricomposto a metà (un file che veniva sostituito resta com'era). Un secondo\n"
    "Ctrl-C esce subito, lasciando le parti scritte fin lì.\n";

// The line that names what a successful command wrote.
std::string WrittenLine(const TerminalUserInterface::Written& written, bool split, bool hashes) {
    // A split names its first and last part and their number; a join uses just the last name.
    if (split) {
        std::string line = "fettafile-cli: scritte " + std::to_string(written.count) +
                           " parti, da '" + written.first + "' a '" + written.last + "'";
        if (hashes)
            line += ", e i loro SHA-256 in '" + HashFilePath(written.first) + "'";
        return line + "\n";
    }
    return "fettafile-cli: scritto il file '" + written.last + "'\n";
}

// Gives back the exit status, so that main can report the error and leave in one return statement.
int UsageError(const std::string& message) {
    WriteText(stderr, "fettafile-cli: " + message +
                          "\nUsa «fettafile-cli --help» per maggiori informazioni.\n");
    return kUsageError;
}

// Prints what a join of the set would find; 0 when it would give the file.
int Verify(UiServices& ui, const std::string& firstPart) {
    SetReport report;
    try {
        // VerifySet may leave files open when it throws, so the handler closes all the slots.
        // CaughtStatus gets no argument and therefore has to be called inside the handler, while
        // the exception is still the current one.
        report = VerifySet(ui, firstPart);
    } catch (...) {
        ui.files.CloseAll();
        std::printf("%s\nesito: le parti non si possono controllare.\n",
                    CaughtStatus().description().c_str());
        return 1;
    }
    // A refusal concerns the set as a whole: its text takes the place of the list of parts, and
    // the status is 1.
    if (!report.refusal.empty()) {
        std::printf("%s\nesito: le parti non si possono ricomporre.\n", report.refusal.c_str());
        return 1;
    }
    // One line for each part: index, path and state, with the detail after a colon when there is
    // one.
    for (const PartReport& part : report.parts) {
        std::string line =
            FormatIndex(part.index) + "  " + part.path + "  " + PartStateText(part.state);
        if (!part.detail.empty())
            line += ": " + part.detail;
        std::printf("%s\n", line.c_str());
    }
    if (report.hashed) {
        std::printf("hash: %s, controllati\n", report.hashPath.c_str());
    } else {
        std::printf("hash: nessun %s, controllate solo intestazioni e lunghezze\n",
                    report.hashPath.c_str());
    }
    // The size is printed just for a good set; otherwise the line says that it is unknown. The
    // cast makes the argument match %lld on platforms where the 64-bit type is long.
    if (report.good) {
        std::printf("file ricomposto: %s, %lld byte\n", report.joinedPath.c_str(),
                    static_cast<long long>(report.joinedSize));
    } else {
        std::printf("file ricomposto: %s, grandezza sconosciuta\n", report.joinedPath.c_str());
    }
    std::printf("esito: %s\n", report.good ? "le parti ricompongono il file."
                                           : "le parti NON ricompongono il file.");
    return report.good ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareStandardStreams();
    std::vector<std::string> words;
    bool assumeYes = false;
    // Hashes unless the command line says otherwise; either option counts
    // only for a split.
    std::optional<bool> hashOption;
    bool optionsEnd = false;
    for (const std::string& arg : Arguments(argc, argv)) {
        // Words are the command and its operands. A lone "-" or an empty argument counts as a
        // word, and so does everything after "--": "verifica -- -x.000" takes "-x.000" as the
        // file.
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
            // Acts as soon as it is met, so the order matters: "--help --foo" prints the help,
            // while "--foo --help" is a usage error.
            WriteText(stdout, kHelp);
            return 0;
        } else if (arg == "-v" || arg == "--version") {
            WriteText(stdout, std::string("fettafile-cli (Fettafile) ") + kVersion + "\n");
            return 0;
        } else if (arg == "--si") {
            assumeYes = true;
        } else if (arg == "--sha256" || arg == "--senza-sha256") {
            const bool wanted = arg == "--sha256";
            // Repeating the same option is accepted; the two opposite ones are refused in either
            // order, instead of letting the last one win.
            if (hashOption && *hashOption != wanted)
                return UsageError("--sha256 e --senza-sha256 non vanno insieme");
            hashOption = wanted;
        } else {
            return UsageError("opzione non valida: " + arg);
        }
    }
    if (words.empty())
        return UsageError("manca il comando: suddividi, unisci o verifica");
    const std::string& command = words[0];
    const bool split = command == "suddividi" || command == "split";
    const bool join = command == "unisci" || command == "join";
    const bool verify = command == "verifica" || command == "verify";
    if (!split && !join && !verify)
        return UsageError("comando sconosciuto: " + command);
    // Can be checked only after the loop, because an option may stand before the command:
    // "--sha256 unisci foto.000" is refused here.
    if (hashOption && !split)
        return UsageError(std::string(*hashOption ? "--sha256" : "--senza-sha256") +
                          " vale solo per suddividi");
    const bool hashes = hashOption.value_or(true);
    if (words.size() < 2)
        return UsageError("manca il file");
    // The command counts as a word: a split takes up to three (command, FILE, KB), the other
    // commands exactly two.
    if (words.size() > (split ? 3u : 2u))
        return UsageError("troppi argomenti");

    TerminalUserInterface user(assumeYes);
    FileSlots files;
    UiServices ui(user, files);
    const std::string path = TrimSpaces(words[1]);
    if (!CheckFileExists(ui, path))
        return 1;
    // verifica ends in this branch, before the Command and the InterruptWatch that split and join
    // use. That is why it checks the ending itself: "foto.000" goes on, "foto.001" gets the
    // message and status 1.
    if (verify) {
        if (LastCharacters(path, 3) != "000") {
            ui.user.MessageBox(
                "Non è un'estensione valida per un file suddiviso. Devi selezionare il primo dei "
                "file.",
                MbStyle::IconExclamation, "Errore!");
            return 1;
        }
        return Verify(ui, path);
    }
    user.SetWork(split ? TerminalUserInterface::Work::Split : TerminalUserInterface::Work::Join);
    // The size travels both as typed and as parsed. Without KB the text is "1440", so the default
    // goes through the same parsing as a typed size.
    const std::string sizeText = words.size() > 2 ? words[2] : "1440";
    // Split takes one argument more than the function a Command runs, the choice about hashes, so
    // a lambda captures it by value and adds it at the end. Join fits as it is.
    const Command work =
        split ? Command::Split(path, ParseTypedPartSize(sizeText), sizeText, kSplitDoneButton,
                               [hashes](FileServices& disk, ProgressSink& sink, StopToken& stop,
                                        const std::string& file, std::int64_t kilobytes) {
                                   return Split(disk, sink, stop, file, kilobytes, hashes);
                               })
              : Command::Join(path, kJoinDoneButton, &Join);
    // The first Ctrl-C stops the work, which takes away what it wrote; a
    // second one, or one at the question, ends the program at once. Once the
    // work has ended, a Ctrl-C changes nothing: the watch lasts until the
    // program has said how the work ended.
    InterruptWatch watch([&user] { return user.Interrupt(); });
    // Holds for an answer of No: that case leaves the switch without running any work, and the
    // code below then treats it like any other outcome.
    Outcome outcome = Outcome::Declined();
    // Three ways on: Refused ends at once with status 1 and nothing more printed here, Declined
    // keeps the outcome set above, and Work runs the split or the join and stores its outcome.
    switch (work.Begin(user)) {
        case Command::Start::Refused:
            return 1;
        case Command::Start::Declined:
            break;
        case Command::Start::Work:
            outcome = work.Work(ui, user, user);
            break;
    }
    user.Finished();
    ShowOutcome(user, outcome);
    // A Ctrl-C before the question answers it No without asking: the work
    // stopped before it started.
    if (outcome.kind() == Outcome::Kind::Stopped ||
        (outcome.kind() == Outcome::Kind::Declined && user.StopRequested())) {
        // Instead of the command's failure box, what the stop took away.
        user.TellStopped();
        // A stop has its own status, apart from 1, so a script can tell an interruption from a
        // failure or a No.
        return kInterruptedStatus;
    }
    // Reached only by a No without a stop request, since the test above has already taken the
    // declined outcomes that came with one.
    if (outcome.kind() == Outcome::Kind::Declined) {
        // The window's failure box after a No; here the plain truth.
        WriteText(stderr, "fettafile-cli: risposta no, non è stato scritto nulla.\n");
        return 1;
    }
    const bool done = outcome.IsDone();
    // Called for success and failure alike; stopped and declined runs have already returned.
    work.ShowResult(user, done);
    if (done) {
        // A name too long for the system leaves a set without its hash file.
        const TerminalUserInterface::Written& written = user.WrittenFiles();
        FileInfo info;
        // The hash file is named only if it was wanted and is found on the disk. For a join hashes
        // is true as well, by default, but WrittenLine looks at the flag just for a split.
        const bool hashFile = hashes && ui.Describe(HashFilePath(written.first), &info, true).ok();
        std::fputs(WrittenLine(written, split, hashFile).c_str(), stderr);
        // The request came too late to change the outcome, so the user is told why the work went
        // on. The status stays 0.
        if (user.StopRequested()) {
            // A join that rewrites the old file itself goes on to its end,
            // and so does work past its last step.
            std::fputs(
                "fettafile-cli: Ctrl-C è arrivato quando il lavoro non si poteva più "
                "fermare: è stato portato a termine.\n",
                stderr);
        }
    }
    return done ? 0 : 1;
}
