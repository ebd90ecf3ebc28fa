#pragma once

// What the splitter and the joiner share: the way every run ends (one
// handler that closes both slots and shows the box), and the checks they make
// before writing anything (same file, free space).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Status.h"
#include "platform/UiServices.h"

namespace fettafile::engine {

// How a run of SplitFile or AssembleFile ended.
struct Outcome {
    enum class Kind {
        Done,      // every part written or copied
        Declined,  // the user answered No: no box
        Refused,   // a message box of its own (prompt, style, title)
        Failed,    // an operation failed: the "Errore #" box
    };
    Kind kind = Kind::Done;
    std::string prompt;
    int style = MB_OK;
    std::optional<std::string> title;
    Status status;

    static Outcome Success() { return {}; }
    static Outcome No() { return {Kind::Declined, {}, MB_OK, std::nullopt, {}}; }
    static Outcome Box(std::string prompt, int style,
                       std::optional<std::string> title = std::nullopt) {
        return {Kind::Refused, std::move(prompt), style, std::move(title), {}};
    }
    // A refusal of our own, beyond the boxes the program always had: an
    // exclamation mark and the application's title.
    static Outcome Refusal(std::string prompt) {
        return Box(std::move(prompt), MB_OK | MB_ICONEXCLAMATION);
    }
    static Outcome Failure(Status status) {
        return {Kind::Failed, {}, MB_OK, std::nullopt, std::move(status)};
    }
};

// Ends the procedure with the "Errore #" box when a platform operation fails.
#define FETTAFILE_TRY(expr)                                                   \
    do {                                                                      \
        if (::fettafile::Status status_ = (expr); !status_) {                 \
            return ::fettafile::engine::Outcome::Failure(std::move(status_)); \
        }                                                                     \
    } while (false)

// Runs body, the work of one procedure, and ends it in one place whatever
// happened: both slots are closed, cleanup runs (after the closing), the box
// of the outcome is shown, and the success flag is returned. An exception
// from body ends as a failure; none leaves this function.
bool RunProcedure(UiServices& ui, const std::function<Outcome()>& body,
                  const std::function<void()>& cleanup = {}) noexcept;

// The last component of a path.
std::string NameOf(const std::string& path);

// The path a chain of symbolic links ends at: path itself when it is not a
// link or cannot be examined; the last link's target when it dangles.
std::string ResolveLinks(FileSystem& fs, const std::string& path);

// True when path names the file described by info (links followed).
bool IsFile(FileSystem& fs, const std::string& path, const FileInfo& info);

// A byte count for people: "812 byte", "15,3 KB", "1,25 GB".
std::string ReadableSize(std::uint64_t bytes);

// The refusal for a folder that cannot hold `needed` more bytes, or nothing
// when it can (or when its free space cannot be learnt: then the writes
// themselves will tell).
std::optional<Outcome> CheckFreeSpace(FileSystem& fs, const std::string& folder,
                                      std::uint64_t needed, const std::string& what);

}  // namespace fettafile::engine
