#pragma once

#include <QIcon>

namespace fettafile {

// The program's icon, a yellow smiling face with an open mouth (32 x 32, 16
// colours), shared by the main window and the About window. The picture is
// the resource ":/icons/fettafile.png"; ui/qt/icons/make-icon.py draws it.
QIcon AppIcon();

// Registers the windows' resources (the icon, the About window's logo); the
// first call does it, later ones nothing.
void RegisterUiResources();

}  // namespace fettafile
