#include <QApplication>

#include "AppIcon.h"
#include "Form1.h"
#include "QtOpenFileDialog.h"
#include "QtUiServices.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fettafile"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    QApplication::setOrganizationName(QStringLiteral("Fettafile"));
    QApplication::setDesktopFileName(QStringLiteral("fettafile"));
    QApplication::setWindowIcon(fettafile::AppIcon());

    fettafile::QtUiServices ui;
    fettafile::QtOpenFileDialog dialog;
    fettafile::Form1 form(ui, dialog);
    ui.SetWindow(&form);
    form.show();
    return app.exec();
}
