#include "settings/autorunsetting.h"

#include "core/safewrite.h"
#include "core/textfile.h"

namespace ruvex {

bool autoRunRead(const QString& path, Failure* failure) {
    FileState state = FileState::NoPath;
    const QByteArray bytes = textFileRead(path, &state, failure);
    if (state != FileState::Opened)
        return false;
    const qsizetype end = bytes.indexOf('\n');
    return bytes.left(end < 0 ? bytes.size() : end).trimmed() == "autorun=on";
}

bool autoRunWrite(const QString& path, bool on, Failure* failure) {
    // Told at once, as the item is checked: the setting survives a program that is killed.
    return fileWriteSafe(path,
                         on ? QByteArrayView("autorun=on\n") : QByteArrayView("autorun=off\n"),
                         failure, Durability::Replaced);
}

} // namespace ruvex
