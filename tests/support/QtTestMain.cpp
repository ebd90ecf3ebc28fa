#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/ItalianQtTexts.h"

// The widget tests share one application object on the offscreen platform,
// with Qt's own texts in Italian as the program has them.
int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (!fettafile::InstallItalianQtTexts(app)) {
        std::fputs("Manca la traduzione italiana di Qt: esegui scripts/install-deps\n", stderr);
        return 1;
    }
    return RUN_ALL_TESTS();
}
