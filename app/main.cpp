/*
 * Starts the window program. The arguments are parsed first, and an exit code in the result ends
 * the program with its texts printed. Otherwise main builds the application, the services and the
 * form, and runs the event loop until it ends.
 */
#include <QApplication>
#include <cstdio>

#include "app/CommandLine.h"

#include "platform/UiServices.h"
#include "platform/Version.h"
#include "ui/qt/AppIcon.h"
#include "ui/qt/Form1.h"
#include "ui/qt/ItalianQtTexts.h"
#include "ui/qt/QtOpenFileDialog.h"
#include "ui/qt/QtUserInterface.h"
#include "ui/qt/frmAbout.h"

int main(int argc, char* argv[]) {
    // Read before the application object exists: --help and --version need
    // no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const fettafile::StartOptions options = fettafile::ParseStartOptions(arguments);
    if (options.exitCode) {
        std::fputs(options.standardOutput.toLocal8Bit().constData(), stdout);
        std::fputs(options.standardError.toLocal8Bit().constData(), stderr);
        return *options.exitCode;
    }

    // Takes Qt's options out of argc and argv; the parsed copy was made before and is not
    // affected.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fettafile"));
    QApplication::setApplicationVersion(QString::fromLatin1(fettafile::kVersion));
    QApplication::setOrganizationName(QString::fromUtf8(fettafile::kAuthorName));
    QApplication::setDesktopFileName(QStringLiteral("fettafile"));
    QApplication::setWindowIcon(fettafile::AppIcon());
    fettafile::InstallItalianQtTexts(app);

    fettafile::QtUserInterface user;
    fettafile::FileSlots files;
    fettafile::UiServices ui(user, files);
    fettafile::QtOpenFileDialog dialog;
    fettafile::Form1 form(ui, dialog);
    // The form needs ui, which needs user, so the window can be handed to user only once the form
    // exists.
    user.SetWindow(&form);
    if (!options.path.isEmpty())
        form.SetFileName(options.path);
    form.show();
    return app.exec();
}
