#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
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

struct InnerRun {
    int exitCode = -1;
    QByteArray output;
};

// Runs the program (a test program) through a wrapper command such as "setpriv ..." or
// "unshare ...", with a gtest filter and variables added to the environment.
InnerRun runThrough(const QStringList& wrapper, const QString& program, const QString& gtestFilter,
                    const QProcessEnvironment& extra);

// Permission faults only show for an ordinary user (root may write every file): runs this test
// program again as "nobody" through setpriv, with a gtest filter and extra environment. It runs
// from a copy in a temporary folder, since the build may lie where that user cannot enter.
InnerRun runSelfAsNobody(const QString& gtestFilter, const QProcessEnvironment& extra);

} // namespace ruvex::test
