#include "engine/RoomCheck.h"

#include <charconv>

namespace fettafile::engine {

std::string ReadableSize(std::uint64_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + " byte";
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    // to_chars rounds like printf's "%.2f" but ignores the C library's
    // locale; Italian writes the decimal comma whatever the user's.
    char text[64];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
    std::string result(text, end);
    if (auto dot = result.find('.'); dot != std::string::npos)
        result[dot] = ',';
    return result + " " + kUnits[unit];
}

std::optional<Outcome> CheckFreeSpace(UiServices& ui, const std::string& folder,
                                      std::uint64_t needed, const std::string& what) {
    std::uint64_t free = 0;
    if (!ui.FreeRoom(folder, &free) || needed <= free)
        return std::nullopt;
    return Outcome::Refused("Spazio su disco insufficiente per " + what + ": servono " +
                            ReadableSize(needed) + " nella cartella '" + folder +
                            "', ma ne restano liberi solo " + ReadableSize(free) +
                            ". Libera spazio o scegli un'altra cartella e riprova.");
}

}  // namespace fettafile::engine
