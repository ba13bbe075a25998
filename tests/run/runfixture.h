#pragma once

#include "run/batchrun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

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

// True once no process of the group is left, not even one that has ended uncollected.
inline bool groupGone(qint64 pgid) {
    return pgid > 0 && ::kill(-pid_t(pgid), 0) == -1 && errno == ESRCH;
}

// Presses Stop after a while, as the user would.
class StopAfterWaiter : public BatchWaiter {
public:
    explicit StopAfterWaiter(int ms) : ms_(ms) {}
    void wait(BatchProcess& process) override {
        QTimer::singleShot(ms_, &process, &BatchProcess::stop);
        PlainBatchWaiter().wait(process);
    }

private:
    int ms_;
};

} // namespace ruvex::test
