#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <memory>

class QProcess;
class QString;

namespace ruvex {

struct RunLimits;

// The platform's part of a batch process: which interpreter runs the batch file, and how the
// whole tree of processes it starts is found and ended. POSIX: "/bin/sh <command>" as the
// leader of a process group of its own, with a mark in its environment that every process it
// starts inherits, so that one that leaves the group (setsid, a double fork) is still the run's.
// The shell dies with the panel (a parent-death signal); what it left running carries the mark
// of the program folder, and the next start there ends it.
class ProcessGroup {
public:
    ProcessGroup();
    ~ProcessGroup();
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;

    // Sets the program, its arguments, the mark, the start in a group of its own and the limits
    // (inherited by every process the shell starts); appDir: the program folder the run belongs
    // to.
    void prepare(QProcess& process, const QString& command, const QString& appDir,
                 const RunLimits& limits);
    void prepare(QProcess& process, const QString& command, const QString& appDir);
    // A mark of its own for processes this program starts by itself, not through a QProcess:
    // the environment entry ("NAME=value") each of them must carry. watch(), terminate() and
    // kill() then reach them by it.
    QByteArray markMake(const QString& appDir);
    // Ends (SIGKILL) whatever an earlier panel's runs left running with the program folder's
    // mark; how many.
    static int endLeftovers(const QString& appDir);

    // A watcher of this process: once it has ended, however (SIGKILL too, when no parent-death
    // signal reaches the jobs that a tool put in groups of their own), the watcher ends every
    // process with the run's mark. After prepare(), before the start.
    void watch();

    // The group led by the started process.
    void attach(QProcess& leader);
    // Whether any member of the group is still there (ended members adopted by this process
    // count until reap() has collected them).
    bool alive() const;
    void terminate();
    void kill();
    // Collects members that ended after their parent; call only once the leader itself has
    // been collected, which the process object does.
    void reap();

private:
    // The processes with this run's mark (the group's members among them).
    QList<qint64> marked() const;
    void signalAll(int signal);

    QProcess* leader_ = nullptr;
    qint64 id_ = 0;
    bool adopting_ = false;
    QByteArray mark_;
    mutable QList<qint64> seen_; // marked processes found once, to be collected when adopted
    std::unique_ptr<QProcess> watcher_;
};

} // namespace ruvex
