#include "ui/Commands.h"

#include "platform/Text.h"

namespace fettafile {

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
        if (value > kMaxTypedPartSize)
            return std::nullopt;
    }
    if (i == digitsStart)
        return std::nullopt;
    skipSpaces();
    if (i + 2 <= text.size() && (text[i] == 'k' || text[i] == 'K') &&
        (text[i + 1] == 'b' || text[i + 1] == 'B')) {
        i += 2;
        skipSpaces();
    }
    if (i != text.size() || value < kMinTypedPartSize)
        return std::nullopt;
    return value;
}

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

bool SplitCommand(UiServices& ui, const std::string& Filename, std::optional<std::int64_t> size,
                  const std::string& sizeText, const std::string& successText,
                  const SplitProcedure& split) {
    if (!size) {
        ui.user.MessageBox("La grandezza '" + sizeText +
                               "' non è valida. Scegli una grandezza dell'elenco o scrivi un "
                               "numero di Kb da " +
                               std::to_string(kMinTypedPartSize) + " a " +
                               std::to_string(kMaxTypedPartSize) + ".",
                           MbStyle::IconExclamation, "Grandezza non valida");
        return false;
    }
    if (split(ui, Filename, *size)) {
        ui.user.MessageBox(successText, MbStyle::Ok);
        return true;
    }
    ui.user.MessageBox("Errore durante la suddivisione del file...", MbStyle::Ok);
    return false;
}

bool JoinCommand(UiServices& ui, const std::string& Filename, const std::string& successText,
                 const AssembleProcedure& assemble) {
    if (LastCharacters(Filename, 3) != "000") {
        ui.user.MessageBox(
            "Non è un'estensione valida per un file suddiviso. Devi selezionare il primo dei "
            "file.",
            MbStyle::IconExclamation, "Errore!");
        return false;
    }
    if (assemble(ui, Filename)) {
        ui.user.MessageBox(successText, MbStyle::Ok);
        return true;
    }
    ui.user.MessageBox("Errore durante la ricomposizione del file...", MbStyle::Ok);
    return false;
}

}  // namespace fettafile
