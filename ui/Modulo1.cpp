/*
 * Asks the user for a file and hands back its path. The "|" marks of the filter become NULs, the
 * dialog fills a buffer of fixed size, and what stands there before the first NUL is trimmed.
 * Errors and a cancel both give empty text, but only an error shows a box.
 */
#include "ui/Modulo1.h"

#include <cstdint>
#include <limits>

#include "platform/Text.h"

namespace fettafile {
namespace {

// Size of the dialog's file buffers in characters, their closing NUL included.
constexpr int kFileBufferLength = 257;

}  // namespace

std::string BrowseForFile(UiServices& ui, OpenFileDialog& dialog, std::string filter,
                          const std::string& title, const std::string& defaultExtension,
                          WindowHandle ownerWindow) {
    filter = ReplaceAll(filter, "|", std::string(1, '\0'));
    // "A|B|" already ends in a NUL here; "A|B" gets its closing one now, and so does a filter that
    // came out empty.
    if (filter.empty() || filter.back() != '\0')
        filter += '\0';

    OpenFileRequest request;
    request.owner = ownerWindow;
    request.filter = filter;
    request.filterIndex = 1;
    request.file = std::string(kFileBufferLength, '\0');
    request.maxFile = kFileBufferLength - 1;
    request.fileTitle = request.file;
    request.maxFileTitle = request.maxFile;
    request.title = title;
    request.defaultExtension = defaultExtension;

    bool confirmed = false;
    const Status status = dialog.GetOpenFileName(request, &confirmed);
    if (!status) {
        ui.user.MessageBox(status.description(), MbStyle::Ok | MbStyle::IconExclamation,
                           "Errore " + std::to_string(status.number()));
        return {};
    }
    if (!confirmed)
        return {};
    return TrimSpaces(TextBeforeNul(request.file));
}

std::string ReplaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement) {
    if (search.empty() || replacement.find(search) != std::string::npos)
        return {};
    std::string working = text;
    for (;;) {
        const std::size_t offset = working.find(search);
        if (offset == std::string::npos)
            return working;
        // The offset counts bytes, the limit characters from 1: in plain ASCII, a match at offset
        // 32766 is position 32767 and is replaced, one at 32767 ends with empty text.
        const std::size_t position =
            CharacterCount(std::string_view(working).substr(0, offset)) + 1;
        if (position > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
            return {};
        working.replace(offset, search.size(), replacement);
    }
}

}  // namespace fettafile
