/*
 * Ends a procedure's run in one place and answers the questions asked before anything is written:
 * where a link leads, whether two paths are one file, whether a disk has room. RunProcedure takes
 * the body's Outcome, or makes one from an exception, and closes the files before the cleanup and
 * the box. The other functions hold no state and reach the disk through the FileSystem they are
 * given.
 */
#include "engine/EngineSupport.h"

#include <charconv>
#include <new>

namespace fettafile::engine {

namespace {

// Errors that do not come from a file operation.
Status OutOfMemory() {
    return Status(7, "Memoria esaurita");
}
Status InternalError() {
    return Status(51, "Errore interno");
}

void ShowOutcome(UiServices& ui, const Outcome& outcome) {
    switch (outcome.kind) {
        case Outcome::Kind::Done:
        case Outcome::Kind::Declined:
            return;
        case Outcome::Kind::Refused:
            ui.MessageBox(outcome.prompt, outcome.style, outcome.title);
            return;
        case Outcome::Kind::Failed:
            ui.MessageBox(outcome.status.description(), MB_ICONEXCLAMATION,
                          "Errore #" + std::to_string(outcome.status.number()));
            return;
    }
}

}  // namespace

bool RunProcedure(UiServices& ui, const std::function<Outcome()>& body,
                  const std::function<void()>& cleanup) noexcept {
    Outcome outcome;
    try {
        outcome = body();
    } catch (const std::bad_alloc&) {
        outcome = Outcome::Failure(OutOfMemory());
    } catch (...) {
        outcome = Outcome::Failure(InternalError());
    }
    // The closing comes first, so that the cleanup and the box find no slot still in use. Done
    // shows no box: after a Done, a throw in here comes from the closing or the cleanup, and the
    // run returns false.
    try {
        ui.CloseAll();
        if (cleanup)
            cleanup();
        ShowOutcome(ui, outcome);
    } catch (...) {
        // The files are closed; a box that could not be shown changes nothing
        // in what is returned.
        ui.CloseAll();
        return false;
    }
    return outcome.kind == Outcome::Kind::Done;
}

std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolveLinks(FileSystem& fs, const std::string& path) {
    std::string current = path;
    // The system gives up after 40 links; so do we, and let the open report it.
    for (int hops = 0; hops < 40; ++hops) {
        FileInfo info;
        if (fs.PathStat(current, &info, false) < 0 || !info.IsSymlink())
            return current;
        std::string target;
        if (fs.ReadLink(current, &target) < 0 || target.empty())
            return current;
        // A relative target starts from the folder of the link, not from the working directory:
        // /a/b leading to c goes on as /a/c.
        current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
    }
    return path;
}

bool IsFile(FileSystem& fs, const std::string& path, const FileInfo& info) {
    FileInfo other;
    // An inode number is unique only within its device, so both must match. A path that cannot be
    // examined counts as another file.
    return fs.PathStat(path, &other, true) == 0 && other.device == info.device &&
           other.inode == info.inode;
}

std::string ReadableSize(std::uint64_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + " byte";
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // The bound on unit keeps the index inside kUnits. 1536 bytes stop at once as "1,50 KB"; the
    // largest 64-bit count is divided down to about 16 and ends in EB.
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

std::optional<Outcome> CheckFreeSpace(FileSystem& fs, const std::string& folder,
                                      std::uint64_t needed, const std::string& what) {
    std::uint64_t free = 0;
    // Needing exactly what is free still passes.
    if (fs.FreeSpace(folder, &free) < 0 || needed <= free)
        return std::nullopt;
    return Outcome::Refusal("Spazio su disco insufficiente per " + what + ": servono " +
                            ReadableSize(needed) + " nella cartella '" + folder +
                            "', ma ne restano liberi solo " + ReadableSize(free) +
                            ". Libera spazio o scegli un'altra cartella e riprova.");
}

}  // namespace fettafile::engine
