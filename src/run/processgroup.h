#pragma once

#include <QtGlobal>

class QProcess;
class QString;

namespace ruvex {

// The platform's part of a batch process: which interpreter runs the batch file, and how the
// whole tree of processes it starts is found and ended. POSIX: "/bin/sh <command>" as the
// leader of a process group of its own.
class ProcessGroup {
public:
    ProcessGroup();
    ~ProcessGroup();
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;

    // Sets the program, its arguments and the start in a group of its own.
    static void prepare(QProcess& process, const QString& command);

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
    QProcess* leader_ = nullptr;
    qint64 id_ = 0;
    bool adopting_ = false;
};

} // namespace ruvex
