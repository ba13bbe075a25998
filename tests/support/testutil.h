#pragma once

#include <QByteArray>
#include <QString>

namespace ruvex::test {

// Whole-file helpers that bypass the code under test.
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace ruvex::test
