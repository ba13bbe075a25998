#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// Readable QString values in test failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << '"' << s.toStdString() << '"';
}
inline std::ostream& operator<<(std::ostream& os, const QByteArray& b) {
    return os << '"' << b.toStdString() << '"';
}

namespace ruvex::test {

// Whole-file helpers that bypass the code under test.
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace ruvex::test
