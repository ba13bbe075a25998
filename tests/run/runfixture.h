#pragma once

#include "run/batchrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <utility>

namespace ruvex::test {

// A program folder of its own, with a space in its path as users' folders often have.
class ProgramFolder {
public:
    ProgramFolder() : dir_(QDir::tempPath() + QStringLiteral("/ruvex run XXXXXX")) {}
    bool isValid() const { return dir_.isValid(); }
    QString appDir() const { return dir_.path() + u'/'; }
    QString file(const QString& name) const { return appDir() + name; }

private:
    QTemporaryDir dir_;
};

// The runs' work folders in a folder of the test's own, which no other run sweeps or leaves in.
class PrivateTemp {
public:
    PrivateTemp() : old_(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(dir_.path())); }
    ~PrivateTemp() { qputenv("TMPDIR", old_); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

// True once no process of the group is left, not even one that has ended uncollected.
inline bool groupGone(qint64 pgid) {
    return pgid > 0 && ::kill(-pid_t(pgid), 0) == -1 && errno == ESRCH;
}

// Processes of the group that run the program and have not ended, from /proc.
inline int groupRunning(qint64 pgid, const QByteArray& program) {
    int count = 0;
    for (const QString& pid : QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/"_qs + pid + u"/stat"_qs);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == pgid &&
            line.mid(open + 1, close - open - 1) == program)
            ++count;
    }
    return count;
}

// Presses Stop once the group runs `count` processes of the program, as the user would once
// the tools are under way; by then the shells have set the traps that come before them.
class StopWhenRunningWaiter : public BatchWaiter {
public:
    StopWhenRunningWaiter(QByteArray program, int count)
        : program_(std::move(program)), count_(count) {}
    void wait(BatchProcess& process) override {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &process, [this, &process] {
            if (!reached_ && groupRunning(process.outcome().processId, program_) >= count_) {
                reached_ = true;
                process.stop();
            }
        });
        poll.start(10);
        // Whatever fails, the run does not outlive the test.
        QTimer::singleShot(20000, &process, &BatchProcess::stop);
        PlainBatchWaiter().wait(process);
    }
    // Stop came from the condition, not from the guard.
    bool reached() const { return reached_; }

private:
    QByteArray program_;
    int count_;
    bool reached_ = false;
};

} // namespace ruvex::test
