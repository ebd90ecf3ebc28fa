#pragma once

#include <string>

#include "platform/OpenFileDialog.h"
#include "platform/UiServices.h"

namespace fettafile {

// Shows the open-file dialog over ownerWindow and returns the chosen path
// without spaces at its ends, or empty text when the user cancelled or the
// dialog failed. filter holds pairs of display text and pattern, each item
// followed by "|". An error of the dialog gets an "Errore " box.
std::string BrowseForFile(UiServices& ui, OpenFileDialog& dialog, std::string filter,
                          const std::string& title, const std::string& defaultExtension,
                          WindowHandle ownerWindow);

// text with every occurrence of search replaced, searching again from the
// start after each replacement. Positions count characters and must fit in
// a signed 16-bit number: an occurrence that starts after character 32767
// ends the routine with empty text, and so does a search that could never
// end (empty search text, or a replacement holding the search text).
std::string ReplaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement);

}  // namespace fettafile
