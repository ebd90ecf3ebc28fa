/*
 * Compares the bytes about to be written with the free room of their folder and words the refusal
 * shown to the user.
 */
#include "engine/RoomCheck.h"

#include "platform/Text.h"

namespace fettafile {

std::optional<Outcome> CheckFreeSpace(FileServices& ui, const std::string& folder,
                                      std::uint64_t needed, const std::string& what) {
    std::uint64_t free = 0;
    // The order matters: free holds a meaningful value only once FreeRoom has succeeded. An exact
    // fit passes.
    if (!ui.FreeRoom(folder, &free) || needed <= free)
        return std::nullopt;
    return Outcome::Refused("Spazio su disco insufficiente per " + what + ": servono " +
                            ReadableSize(static_cast<double>(needed), SizeStyle::Message) +
                            " nella cartella '" + folder + "', ma ne restano liberi solo " +
                            ReadableSize(static_cast<double>(free), SizeStyle::Message) +
                            ". Libera spazio o scegli un'altra cartella e riprova.");
}

}  // namespace fettafile
