#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cctype>
#include <ostream>
#include <string>

// Readable QString values in test failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << '"' << s.toStdString() << '"';
}
inline std::ostream& operator<<(std::ostream& os, const QByteArray& b) {
    return os << '"' << b.toStdString() << '"';
}
// gtest would print a QString character by character, as a container.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s;
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << b;
}

namespace ruvex::test {

// A case's words as a parameterised test's name: letters and digits kept, the rest "_".
inline std::string caseName(const char* words) {
    std::string name;
    for (const char* p = words; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Whole-file helpers that bypass the code under test.
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

// The system's words for an errno value, as failures carry them.
QString systemReason(int err);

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
// The inner tests belong to suites named AsNobody*, which ctest does not list on their own.
InnerRun runSelfAsNobody(const QString& gtestFilter, const QProcessEnvironment& extra);

// Returns once everything queued before the call has been delivered: a marker posted last has
// come through. False if it did not within the time.
bool drainEvents(int timeoutMs = 10000);

} // namespace ruvex::test
