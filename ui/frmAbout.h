#pragma once

namespace fettafile {

class UiServices;

// Shows the About window without an owner and without making it modal; when
// it is open already, brings that window to the front instead.
void ShowAboutWindow(UiServices& ui);

}  // namespace fettafile
