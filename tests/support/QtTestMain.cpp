#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "ui/qt/ItalianQtTexts.h"

// The widget tests share one application object on the offscreen platform,
// with Qt's own texts in Italian as the program has them.
//
// A window nobody deletes stays listed among the application's windows until
// the end, so LeakSanitizer never sees it as lost: a window that a handler
// makes and forgets is caught here instead, after the tests, when every
// window they made should be gone.
int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!fettafile::InstallItalianQtTexts(app)) {
        std::fputs("Manca la traduzione italiana di Qt: esegui scripts/install-deps\n", stderr);
        return 1;
    }
    int result = RUN_ALL_TESTS();

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidgetList left = QApplication::topLevelWidgets();
    for (const QWidget* window : left) {
        std::fprintf(stderr, "Finestra rimasta dopo le prove: %s \"%s\"\n",
                     window->metaObject()->className(), qPrintable(window->objectName()));
    }
    if (!left.isEmpty())
        result = 1;
    return result;
}
