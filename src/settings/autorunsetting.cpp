/*
 * Loads and stores the auto-run switch and the allowed languages as lines of text. Reading starts
 * from the defaults and changes them only once the file is opened. Writing gives the same line
 * forms in list order.
 */
#include "settings/autorunsetting.h"

#include "core/safewrite.h"
#include "core/textfile.h"

namespace ruvex {

AutoRunSetting autoRunSettingRead(const QString& path, Failure* failure) {
    AutoRunSetting setting;
    FileState state = FileState::NoPath;
    const QByteArray bytes = textFileRead(path, &state, failure);
    if (state != FileState::Opened)
        return setting;
    const QList<QByteArray> lines = bytes.split('\n');
    // Only this exact text turns it on; an empty file leaves it off.
    setting.on = lines.value(0).trimmed() == "autorun=on";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        // The prefix is six bytes, so "allow=SED" gives SED and a bare "allow=" adds nothing.
        if (line.startsWith("allow=") && line.size() > 6)
            setting.allowed << QString::fromUtf8(line.mid(6));
    }
    return setting;
}

bool autoRunSettingWrite(const QString& path, const AutoRunSetting& setting, Failure* failure) {
    QByteArray bytes = setting.on ? "autorun=on\n" : "autorun=off\n";
    for (const QString& language : setting.allowed)
        bytes += "allow=" + language.toUtf8() + '\n';
    // Told at once, as the item is checked: the setting survives a program that is killed.
    return fileWriteSafe(path, bytes, failure, Durability::Replaced);
}

} // namespace ruvex
