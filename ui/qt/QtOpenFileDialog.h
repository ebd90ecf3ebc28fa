#pragma once

#include <QStringList>

#include "platform/OpenFileDialog.h"

namespace fettafile {

// The open-file dialog on Qt's own QFileDialog, never the desktop's: modal
// to the owner, with the request's title and filter list (the first entry,
// or the one filterIndex names, selected), starting in Qt's default folder,
// and accepting a typed name of a file that does not exist yet.
class QtOpenFileDialog : public OpenFileDialog {
public:
    Status GetOpenFileName(OpenFileRequest& request, bool* confirmed) override;
};

// The dialog's name filters for a NUL-separated list of display texts and
// patterns: "Testo (modelli)" with the pattern "*.*" meaning every file. An
// odd display text without its pattern is left out.
QStringList NameFiltersOf(const std::string& filterList);

}  // namespace fettafile
