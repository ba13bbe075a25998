#include "core/safewrite.h"

#include <QFile>

namespace ruvex {

bool WriteFilePlain(const QString& path, QByteArrayView bytes, QString* error) {
    QFile f(path);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              f.write(bytes.data(), bytes.size()) == bytes.size() && f.flush();
    const QString reason = f.errorString();
    f.close();
    ok = ok && f.error() == QFileDevice::NoError;
    if (!ok && error)
        *error = QStringLiteral("書き込めませんでした: %1 (%2)").arg(path, reason);
    return ok;
}

} // namespace ruvex
