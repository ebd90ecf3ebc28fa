#include "ui/qt/AppIcon.h"

#include <QPixmap>

// The resources of a static library must be registered by hand, and outside
// any namespace.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
}

namespace fettafile {

void RegisterUiResources() {
    static const bool registered = (RegisterResources(), true);
    (void)registered;
}

QIcon AppIcon() {
    RegisterUiResources();
    return QIcon(QStringLiteral(":/icons/fettafile.png"));
}

}  // namespace fettafile
