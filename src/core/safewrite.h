#pragma once

#include <QByteArrayView>
#include <QString>

namespace ruvex {

// Truncates and rewrites the file; for work files, which nobody else relies on.
bool WriteFilePlain(const QString& path, QByteArrayView bytes, QString* error);

// Replaces the file only once the new content is completely on disk. A symlink stays a
// symlink (its target gets the content); permissions are kept; where a rename would change what
// the file is (hard links, another owner), the old content is kept aside while the file is
// rewritten in place and put back if the rewrite fails. On failure the old file is as it was.
bool WriteFileSafe(const QString& path, QByteArrayView bytes, QString* error);

} // namespace ruvex
