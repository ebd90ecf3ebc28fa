#pragma once

#include <map>
#include <string>

#include "platform/UserInterface.h"
#include "tests/support/RecordingUserInterface.h"

namespace fettafile::testing {

// The "Errore #" box of one of the program's error numbers, with the Italian
// text the user reads, written out here rather than taken from the program's
// table: a wrong text in the table fails the tests that expect the box.
inline Box ErrorBox(int number) {
    static const std::map<int, std::string> kTexts = {
        {5, "Chiamata di routine o argomento non validi"},
        {6, "Overflow"},
        {52, "Nome o numero di file non valido"},
        {53, "Impossibile trovare il file"},
        {55, "File già aperto"},
        {57, "Errore di I/O della periferica"},
        {61, "Disco pieno"},
        {67, "Troppi file"},
        {68, "Periferica non disponibile"},
        {70, "Autorizzazione negata"},
        {74, "Impossibile rinominare su un'altra unità"},
        {75, "Errore di accesso al percorso/file"},
        {76, "Impossibile trovare il percorso"},
    };
    return {kTexts.at(number), MbStyle::IconExclamation, "Errore #" + std::to_string(number)};
}

}  // namespace fettafile::testing
