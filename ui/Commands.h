#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Outcome.h"
#include "platform/UiServices.h"

namespace fettafile {

// The steps the "Suddividi" and "Unisci" commands take around the engine,
// shared by the window and the command-line program.

// Smallest and largest part size in kilobytes a user may type.
inline constexpr std::int64_t kMinTypedPartSize = 16;
inline constexpr std::int64_t kMaxTypedPartSize = 2097151;

// The outcome texts of the commands.
inline constexpr const char* kSplitDoneButton =
    "Operazione completata correttamente. Il file è stato suddiviso";
inline constexpr const char* kSplitDoneMenu =
    "Operazione completata correttamente. Il file è stato suddiviso.";
inline constexpr const char* kJoinDoneButton =
    "Operazione completata correttamente. il file è stato ricomposto.";
inline constexpr const char* kJoinDoneMenu = "File ricomposto!";

// The part size of a typed size: a whole number of kilobytes, optionally
// followed by "Kb" in any case, spaces allowed around; nothing when the text
// is not such a size or lies outside the accepted range.
std::optional<std::int64_t> ParseTypedPartSize(std::string_view text);

// The check of the selected file, after its spaces are trimmed (TrimSpaces):
// it must be given and name an existing file (see Exists). Shows the box of the
// failure and returns false otherwise.
bool CheckFileExists(UiServices& ui, const std::string& Filename);

// A box, as the commands name it: an omitted title shows kAppTitle.
struct BoxText {
    std::string prompt;
    MbStyle style = MbStyle::Ok;
    std::optional<std::string> title;
};

// The engine's questions before a split and a join.
BoxText SplitQuestion();
BoxText JoinQuestion();

// Shows the box of an outcome, if it has one: a refusal's own box, or the
// "Errore #" box of a failure.
void ShowOutcome(UserInterface& user, const Outcome& outcome);

// The engine's work of a split or a join, its file and size bound: it may
// run on any thread, tells its progress to sink, asks stop between its steps
// and returns its outcome, both slots closed.
using WorkCall = std::function<Outcome(FileServices&, ProgressSink&, StopToken&)>;
// The same, as the window and the program call the engine (tests put
// recording stand-ins in its place): a split of a file into parts of a size
// in kilobytes, a join from its first part.
using SplitWork = std::function<Outcome(FileServices&, ProgressSink&, StopToken&,
                                        const std::string&, std::int64_t)>;
using JoinWork =
    std::function<Outcome(FileServices&, ProgressSink&, StopToken&, const std::string&)>;

// The design's procedures: the question, then the refusal or the work, then
// the outcome's box, all on the calling thread, the user interface told the
// progress and asked whether to stop. True when every part has been written,
// or copied. SplitFileWithHashes writes the set's hash file too.
bool SplitFile(UiServices& ui, const std::string& Filename, std::int64_t Filesize);
bool SplitFileWithHashes(UiServices& ui, const std::string& Filename, std::int64_t Filesize);
bool AssembleFile(UiServices& ui, const std::string& Filename);

// A "Suddividi" or "Unisci" command, in the stages a window runs on two
// threads: Begin and End where the boxes are shown, the work between them
// on a thread of its own.
class Command {
public:
    // A split of a checked file: refuses a size that is not one (sizeText is
    // what the user gave); successText is the box after a success.
    static Command Split(const std::string& Filename, std::optional<std::int64_t> size,
                         const std::string& sizeText, const std::string& successText,
                         SplitWork work);
    // A join of a checked file: refuses a path that does not end in "000".
    static Command Join(const std::string& Filename, const std::string& successText, JoinWork work);

    enum class Start {
        Refused,   // the command's own refusal was shown: nothing more
        Declined,  // the engine's question was answered No
        Work,      // the work may run
    };
    // The command's own refusal, or the engine's question.
    Start Begin(UserInterface& user) const;
    // The work; an exception ends as a failure.
    Outcome Work(FileServices& disk, ProgressSink& sink, StopToken& stop) const noexcept;
    // After the work (Outcome::Declined after a No): the user interface is
    // told it has ended, then the outcome's box and the command's own box
    // follow, the failure box after every outcome that is not a success.
    // True when the work was done.
    bool End(UserInterface& user, const Outcome& outcome) const;
    // The command's own box: its success box, or the failure box.
    void ShowResult(UserInterface& user, bool done) const;

private:
    std::optional<BoxText> refusal_;
    BoxText question_;
    WorkCall work_;
    std::string successText_;
    std::string failureText_;
};

}  // namespace fettafile
