#include "frmAbout.h"

namespace fettafile {

void ShowAboutWindow(UiServices&) {}

}  // namespace fettafile
