/*
 * On Windows, saves through QSaveFile, which normally replaces the target only at commit().
 */
#include "core/safewrite.h"

#ifdef Q_OS_WIN

#include <QSaveFile>

namespace ruvex {

bool WriteFileSafe(const QString& path, QByteArrayView bytes, QString* error) {
    QSaveFile f(path);
    // Where the folder refuses a temporary file, the target is written directly.
    f.setDirectWriteFallback(true);
    const bool ok = f.open(QIODevice::WriteOnly) &&
                    f.write(bytes.data(), bytes.size()) == bytes.size() && f.commit();
    if (!ok && error)
        *error = QStringLiteral("保存できませんでした: %1 (%2)").arg(path, f.errorString());
    return ok;
}

} // namespace ruvex

#endif
