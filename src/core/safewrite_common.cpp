#include "core/safewrite.h"

#include <QFile>

namespace ruvex {

bool WriteFilePlain(const QString& path, QByteArrayView bytes, QString* error) {
    QFile f(path);
    // Overwritten, then cut to its new length: on ext4 a truncation to nothing makes the close
    // start writing the file back to disk at once, which costs more than the write itself.
    bool ok =
        (f.open(QIODevice::ReadWrite) || f.open(QIODevice::WriteOnly | QIODevice::Truncate)) &&
        f.write(bytes.data(), bytes.size()) == bytes.size() && f.flush() && f.resize(bytes.size());
    const QString reason = f.errorString();
    f.close();
    ok = ok && f.error() == QFileDevice::NoError;
    if (!ok && error)
        *error = QStringLiteral("書き込めませんでした: %1 (%2)").arg(path, reason);
    return ok;
}

} // namespace ruvex
