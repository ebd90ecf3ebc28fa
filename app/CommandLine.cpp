#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include "platform/Version.h"

namespace fettafile {

StartOptions ParseStartOptions(const QStringList& arguments) {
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
    if (!parser.parse(arguments)) {
        options.exitCode = 2;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.first();
            options.standardError =
                QStringLiteral("%1: opzione non valida: %2%3\n")
                    .arg(program, name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                         name);
        } else {
            options.standardError = program + QStringLiteral(": ") + parser.errorText() + '\n';
        }
        options.standardError += tryHelp;
        return options;
    }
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
