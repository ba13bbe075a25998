#include "settings/panelsettings.h"

#include "core/safewrite.h"
#include "core/textfile.h"

namespace ruvex {

namespace {

const char* const WindowNames[3] = {"script", "object", "result"};

} // namespace

PanelSettings panelSettingsRead(const QString& path, Failure* failure) {
    PanelSettings settings;
    FileState state = FileState::NoPath;
    const QByteArray bytes = textFileRead(path, &state, failure);
    if (state != FileState::Opened)
        return settings;
    const QList<QByteArray> lines = bytes.split('\n');
    settings.autoRun = lines.value(0).trimmed() != "autorun=off";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.startsWith("allow=") && line.size() > 6) {
            settings.allowed << QString::fromUtf8(line.mid(6));
        } else if (line.startsWith("numbers=")) {
            const QList<QByteArray> names = line.mid(8).split(',');
            for (int w = 0; w < 3; ++w)
                settings.lineNumbers[std::size_t(w)] = names.contains(WindowNames[w]);
        } else if (lines[i].startsWith("library=") && line.size() > 8) {
            // Not trimmed: a folder's name may end in a blank.
            QByteArray folder = lines[i].mid(8);
            if (folder.endsWith('\r'))
                folder.chop(1);
            settings.libraryFolder = QString::fromUtf8(folder);
        }
    }
    return settings;
}

bool panelSettingsWrite(const QString& path, const PanelSettings& settings, Failure* failure) {
    QByteArray bytes = settings.autoRun ? "autorun=on\n" : "autorun=off\n";
    for (const QString& language : settings.allowed)
        bytes += "allow=" + language.toUtf8() + '\n';
    if (settings.lineNumbers != PanelSettings().lineNumbers) {
        QList<QByteArray> shown;
        for (int w = 0; w < 3; ++w) {
            if (settings.lineNumbers[std::size_t(w)])
                shown << WindowNames[w];
        }
        bytes += "numbers=" + shown.join(',') + '\n';
    }
    if (!settings.libraryFolder.isEmpty())
        bytes += "library=" + settings.libraryFolder.toUtf8() + '\n';
    // Told at once, as the item is checked: the setting survives a program that is killed.
    return fileWriteSafe(path, bytes, failure, Durability::Replaced);
}

} // namespace ruvex
