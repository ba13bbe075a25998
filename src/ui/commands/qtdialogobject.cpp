#include "ui/commands/qtdialogobject.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>

namespace ruvex {

QStringList nameFiltersFrom(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& desc = parts[i];
        if (desc.isEmpty() && parts[i + 1].isEmpty())
            continue; // the empty field after the final "|"
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            // "All files" is "*.*" where every name has a dot; here many have none.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        out << QStringLiteral("%1 (%2)").arg(desc, patterns.join(QLatin1Char(' ')));
    }
    return out;
}

QtDialogObject::QtDialogObject() = default;
QtDialogObject::~QtDialogObject() = default;

QPrinter* QtDialogObject::printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printer_.get();
}

bool QtDialogObject::execOpen(QWidget* parent) {
    return execFile(parent, false);
}

bool QtDialogObject::execSave(QWidget* parent) {
    return execFile(parent, true);
}

bool QtDialogObject::execFolder(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!fileName.isEmpty() && QFileInfo(fileName).isDir())
        dialog.setDirectory(fileName);
    else if (!initDir.isEmpty())
        dialog.setDirectory(initDir);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList folders = dialog.selectedFiles();
    fileName = folders.isEmpty() ? QString() : folders.first();
    return !fileName.isEmpty();
}

bool QtDialogObject::execFile(QWidget* parent, bool save) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Like the dialogs the windows were designed for: the open dialog takes a name that does
    // not exist, the save dialog adds no extension and replaces a file without asking.
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);

    // Start where the last chosen file was (while that folder is there); before that in the
    // initial folder.
    const QFileInfo last(fileName);
    if (!fileName.isEmpty() && last.absoluteDir().exists())
        dialog.setDirectory(last.absolutePath());
    else if (!initDir.isEmpty())
        dialog.setDirectory(initDir);

    const QStringList filters = nameFiltersFrom(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = filterIndex >= 1 && filterIndex <= filters.size() ? filterIndex : 1;
        dialog.selectNameFilter(filters[index - 1]);
    }
    if (!fileName.isEmpty())
        dialog.selectFile(QFileInfo(fileName).fileName());

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    fileName = files.isEmpty() ? QString() : files.first();
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0)
        filterIndex = static_cast<int>(chosen) + 1;
    return true;
}

bool QtDialogObject::execPrint(QWidget* parent) {
    QPrintDialog dialog(printer(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setMinMax(1, 9999);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fromPage = static_cast<qint16>(printer_->fromPage());
    toPage = static_cast<qint16>(printer_->toPage());
    copies = static_cast<qint16>(qBound(1, printer_->copyCount(), 9999));
    return true;
}

} // namespace ruvex
