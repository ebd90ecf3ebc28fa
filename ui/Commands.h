#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

using SplitProcedure = std::function<bool(UiServices&, const std::string&, std::int64_t)>;
using AssembleProcedure = std::function<bool(UiServices&, const std::string&)>;

// A split of a checked file: refuses a size that is not one (sizeText is
// what the user gave), then runs split and shows the outcome box. True when
// the split succeeded.
bool SplitCommand(UiServices& ui, const std::string& Filename, std::optional<std::int64_t> size,
                  const std::string& sizeText, const std::string& successText,
                  const SplitProcedure& split);

// A join of a checked file: refuses a path that does not end in "000", then
// runs assemble and shows the outcome box. True when the join succeeded.
bool JoinCommand(UiServices& ui, const std::string& Filename, const std::string& successText,
                 const AssembleProcedure& assemble);

}  // namespace fettafile
