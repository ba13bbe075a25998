#include "core/common.h"

#include <QDir>

namespace ruvex {

QString appDirFrom(const QString& folder) {
    const QString native = QDir::toNativeSeparators(folder);
    const QChar sep = QDir::separator();
    if (native.endsWith(sep))
        return native; // a root such as "/" or "C:\" already has its separator
    return native + sep;
}

} // namespace ruvex
