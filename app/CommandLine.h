#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace fettafile {

// What the window program's command line asks for.
struct StartOptions {
    // Set when the program ends at once (--help, --version, a usage error),
    // with what it prints and its exit status.
    std::optional<int> exitCode;
    QString standardOutput;
    QString standardError;
    // The file whose path goes into the file-name field; empty for none.
    QString path;
};

// Reads `fettafile [--help | --version | FILE]` after GNU conventions; the
// first argument is the program's name. Qt's own options (-platform, -style,
// -reverse, ...) are left to Qt: they and their values are passed over.
StartOptions ParseStartOptions(const QStringList& arguments);

}  // namespace fettafile
