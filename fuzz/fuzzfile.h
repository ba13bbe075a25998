#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

// A scratch folder of this process for the inputs of the file readers: in memory where the
// system offers it (the writers sync every file), removed at exit.
inline const QString& fuzzDir() {
    // Never freed: the exit handler still needs it after static objects are gone.
    static const QString* const dir = [] {
        const QString base =
            QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        auto* d = new QString(QStringLiteral("%1/ruvex-fuzz-%2").arg(base).arg(::getpid()));
        QDir().mkpath(*d);
        std::atexit([] { QDir(fuzzDir()).removeRecursively(); });
        return d;
    }();
    return *dir;
}

inline QString fuzzFile(const char* name, const uint8_t* data, size_t size) {
    const QString path = fuzzDir() + u'/' + QString::fromLatin1(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
        std::abort();
    return path;
}

// Stops the run with a crash report when an invariant does not hold.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            __builtin_trap();                                                                      \
    } while (0)
