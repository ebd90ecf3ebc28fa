#include "ui/qt/QtOpenFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>
#include <vector>

namespace fettafile {

QStringList NameFiltersOf(const std::string& filterList) {
    std::vector<QString> items;
    std::size_t start = 0;
    while (start < filterList.size()) {
        const std::size_t end = filterList.find('\0', start);
        if (end == start)
            break;  // the closing NUL of the list
        const std::size_t stop = end == std::string::npos ? filterList.size() : end;
        items.push_back(QString::fromStdString(filterList.substr(start, stop - start)));
        start = stop + 1;
    }
    QStringList filters;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : items[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            // On the system the filter texts come from, "*.*" matches every
            // name, also one without a dot.
            patterns.append(trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
        filters.append(items[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return filters;
}

Status QtOpenFileDialog::GetOpenFileName(OpenFileRequest& request, bool* confirmed) {
    *confirmed = false;
    if (Status status = CheckRequest(request); !status)
        return status;

    QFileDialog dialog(static_cast<QWidget*>(request.owner), QString::fromStdString(request.title));
    dialog.setWindowModality(request.owner ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The filter entries show their texts as they are written.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Qt's own dialog on every desktop: a desktop's dialog refuses a typed
    // name of a file that does not exist and speaks the desktop's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = NameFiltersOf(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = request.filterIndex >= 1 ? request.filterIndex - 1 : 0;
        dialog.selectNameFilter(filters.value(index, filters.first()));
    }
    if (!request.initialDir.empty()) {
        dialog.setDirectory(QString::fromStdString(request.initialDir));
    }
    if (!request.defaultExtension.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    }
    if (dialog.exec() != QDialog::Accepted)
        return Status::Ok();

    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return Status::Ok();
    const std::string path = chosen.first().toStdString();
    const std::string name = QFileInfo(chosen.first()).fileName().toStdString();
    // A path too long for the buffer fails the dialog, as a cancel does.
    if (!StoreInBuffer(request.file, request.maxFile, path))
        return Status::Ok();
    StoreInBuffer(request.fileTitle, request.maxFileTitle, name);
    *confirmed = true;
    return Status::Ok();
}

}  // namespace fettafile
