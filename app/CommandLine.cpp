/*
 * Turns the window program's arguments into a StartOptions: either an exit status with the text to
 * print, or a path for the file-name field. Qt's options are taken out first, because the parser
 * would report them as unknown. What remains goes through QCommandLineParser, and the first case
 * that applies decides the result, in the order parse error, help, version, too many files.
 * Nothing is printed here and no application object is needed: the caller writes the texts and
 * exits.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include "platform/Version.h"

namespace fettafile {
namespace {

// The options every Qt program takes (QGuiApplication's, QApplication's and
// the X11 platform's), which QApplication removes from the command line
// itself. Each may be written with one dash or two.
struct QtOption {
    // Without dashes, since WithoutQtOptions cuts them off before comparing.
    const char* name;
    bool takesValue;
    // Also written "-name=value".
    bool attachedValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true, false},        {"platformpluginpath", true, false},
    {"platformtheme", true, false},   {"plugin", true, false},
    {"qwindowgeometry", true, false}, {"geometry", true, false},
    {"qwindowtitle", true, false},    {"title", true, false},
    {"qwindowicon", true, false},     {"icon", true, false},
    {"session", true, false},         {"style", true, true},
    {"stylesheet", true, true},       {"qmljsdebugger", true, true},
    {"display", true, false},         {"name", true, false},
    {"visual", true, false},          {"reverse", false, false},
    {"testability", false, false},    {"widgetcount", false, false},
    {"nograb", false, false},         {"dograb", false, false},
};

// The arguments without Qt's options and their values; after "--" every
// argument is kept.
QStringList WithoutQtOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--")) {
            // The "--" is kept as well, so the parser still sees it and takes what follows as
            // files, even one named "-style".
            kept += arguments.mid(i);
            break;
        }
        // "-style" and "--style" both give "style". A plain word, or a lone "-", gives an empty
        // name and is kept below.
        const QString name = argument.startsWith(QStringLiteral("--")) ? argument.mid(2)
                             : argument.startsWith(QLatin1Char('-'))   ? argument.mid(1)
                                                                       : QString();
        const QtOption* option = nullptr;
        for (const QtOption& candidate : kQtOptions) {
            const QString qtName = QString::fromLatin1(candidate.name);
            // The whole name must match. "-style=fusion" is found through the prefix "style=",
            // while "-platform=xcb" matches no entry and stays for the parser.
            if (name == qtName ||
                (candidate.attachedValue && name.startsWith(qtName + QLatin1Char('=')))) {
                option = &candidate;
                break;
            }
        }
        // Argument 0 is the program's name and stays whatever it looks like: the parser skips the
        // first argument, and ParseStartOptions takes the name from it.
        if (i == 0 || name.isEmpty() || option == nullptr) {
            kept += argument;
            continue;
        }
        // "-style fusion" drops two arguments, "-style=fusion" one. If the value is missing at the
        // end of the line, the extra step just ends the loop.
        if (option->takesValue && !name.contains(QLatin1Char('=')))
            ++i;  // its value
    }
    return kept;
}

}  // namespace

StartOptions ParseStartOptions(const QStringList& allArguments) {
    const QStringList arguments = WithoutQtOptions(allArguments);
    QCommandLineParser parser;
    // Qt's own help and version options carry English texts: these are ours.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Mostra questo aiuto ed esce."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Mostra la versione ed esce."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("Il file da suddividere o la prima parte da ricomporre."));

    const QString program =
        arguments.isEmpty() ? QStringLiteral("fettafile") : QFileInfo(arguments[0]).fileName();
    const QString usage = QStringLiteral("Uso: %1 [OPZIONE] [FILE]\n").arg(program);
    const QString tryHelp =
        QStringLiteral("Usa «%1 --help» per maggiori informazioni.\n").arg(program);

    StartOptions options;
    // parse() reports an error through its result, whereas process() would print and exit by
    // itself.
    if (!parser.parse(arguments)) {
        options.exitCode = 2;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.first();
            // The texts go into one arg() call, which fills the markers in a single pass, so a
            // "%3" inside a name is not replaced in turn. The dashes follow the name's length: "x"
            // is shown as "-x", "xyz" as "--xyz".
            options.standardError =
                QStringLiteral("%1: opzione non valida: %2%3\n")
                    .arg(program, name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                         name);
        } else {
            // Errors other than an unknown name, such as a value given to an option that takes
            // none ("--help=x").
            options.standardError = program + QStringLiteral(": ") + parser.errorText() + '\n';
        }
        options.standardError += tryHelp;
        return options;
    }
    // Tested before the version and the number of files, so help wins when they are combined.
    if (parser.isSet(help)) {
        options.exitCode = 0;
        options.standardOutput =
            usage +
            QStringLiteral(
                "Apre la finestra di Fettafile, che suddivide qualunque file in parti numerate\n"
                "e le riunisce. Con FILE, il suo percorso compare nel campo del nome del file.\n"
                "\n"
                "  -h, --help     mostra questo aiuto ed esce\n"
                "  -v, --version  mostra la versione ed esce\n"
                "\n"
                "Accetta anche le opzioni comuni a tutti i programmi Qt, come -platform,\n"
                "-style e -reverse.\n"
                "\n"
                "Da un terminale, senza finestra: fettafile-cli --help.\n");
        return options;
    }
    if (parser.isSet(version)) {
        options.exitCode = 0;
        options.standardOutput =
            QStringLiteral("Fettafile %1\n").arg(QString::fromLatin1(kVersion));
        return options;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        options.exitCode = 2;
        options.standardError =
            QStringLiteral("%1: troppi argomenti: si apre un file alla volta\n").arg(program) +
            tryHelp;
        return options;
    }
    if (!files.isEmpty())
        options.path = files.first();
    return options;
}

}  // namespace fettafile
