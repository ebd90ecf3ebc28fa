#include "AppIcon.h"

#include <QPixmap>

// The resources of a static library must be registered by hand, and outside
// any namespace.
static void RegisterResources() {
    Q_INIT_RESOURCE(fettafile);
}

namespace fettafile {

QIcon AppIcon() {
    static const bool registered = (RegisterResources(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/icons/fettafile.png"));
}

}  // namespace fettafile
