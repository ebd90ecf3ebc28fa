#pragma once

class QCoreApplication;

namespace fettafile {

// Puts Qt's own texts (the file chooser's labels and buttons, the text
// fields' context menu) into Italian, and Italian number and date formats
// into Qt's widgets, whatever the user's locale: the program speaks only
// Italian. Loads Qt's Italian catalogue (Debian's
// qt6-translations-l10n); false when it is missing, and Qt's texts stay in
// English.
bool InstallItalianQtTexts(QCoreApplication& app);

}  // namespace fettafile
