// fettafile-cli: the splitter and the joiner from a terminal, with the
// window's checks and texts, and no Qt.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/Commands.h"
#include "engine/Engine.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "platform/Version.h"
#include "platform/terminal/TerminalUserInterface.h"

namespace {

using namespace fettafile;

constexpr int kUsageError = 2;

const char* const kHelp =
    "Uso: fettafile-cli suddividi [--si] FILE [KB]\n"
    "     fettafile-cli unisci [--si] PRIMA_PARTE\n"
    "Suddivide un file in parti numerate accanto ad esso (foto.zip diventa foto.000,\n"
    "foto.001, ...) o lo ricompone dalla prima parte, quella che termina con 000.\n"
    "\n"
    "  suddividi, split  taglia FILE in parti di KB kilobyte (da 16 a 2097151,\n"
    "                    seguito o no da Kb; 1440 se manca)\n"
    "  unisci, join      ricompone il file da PRIMA_PARTE\n"
    "  --si              risponde sì alla domanda senza chiedere\n"
    "  -h, --help        mostra questo aiuto ed esce\n"
    "  -v, --version     mostra la versione ed esce\n"
    "\n"
    "Senza un terminale e senza --si la risposta alla domanda è no e non viene\n"
    "scritto nulla. Stato di uscita: 0 riuscito, 1 non riuscito o risposta no,\n"
    "2 comando o argomenti non validi.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr,
                 "fettafile-cli: %s\nUsa «fettafile-cli --help» per maggiori informazioni.\n",
                 message.c_str());
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words;
    bool assumeYes = false;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "-v" || arg == "--version") {
            std::printf("fettafile-cli (Fettafile) %s\n", kVersion);
            return 0;
        } else if (arg == "--si") {
            assumeYes = true;
        } else {
            return UsageError("opzione non valida: " + arg);
        }
    }
    if (words.empty())
        return UsageError("manca il comando: suddividi o unisci");
    const std::string& command = words[0];
    const bool split = command == "suddividi" || command == "split";
    const bool join = command == "unisci" || command == "join";
    if (!split && !join)
        return UsageError("comando sconosciuto: " + command);
    if (words.size() < 2)
        return UsageError("manca il file");
    if (words.size() > (split ? 3u : 2u))
        return UsageError("troppi argomenti");

    TerminalUserInterface user(assumeYes);
    FileSlots files;
    UiServices ui(user, files);
    const std::string path = TrimSpaces(words[1]);
    if (!CheckFileExists(ui, path))
        return 1;
    bool done;
    if (split) {
        const std::string sizeText = words.size() > 2 ? words[2] : "1440";
        done = SplitCommand(ui, path, ParseTypedPartSize(sizeText), sizeText, kSplitDoneButton,
                            &SplitFile);
    } else {
        done = JoinCommand(ui, path, kJoinDoneButton, &AssembleFile);
    }
    return done ? 0 : 1;
}
