#include "run/processgroup.h"

#ifdef Q_OS_WIN

#include <QProcess>
#include <QString>

namespace ruvex {

// cmd.exe runs the batch file. Ending only the interpreter leaves the tool it started running;
// ending the whole tree needs a job object assigned at start (CREATE_SUSPENDED, then
// AssignProcessToJobObject and TerminateJobObject), which this build does not do yet.
ProcessGroup::ProcessGroup() = default;
ProcessGroup::~ProcessGroup() = default;

void ProcessGroup::prepare(QProcess& process, const QString& command) {
    process.setProgram(QStringLiteral("cmd.exe"));
    process.setArguments({QStringLiteral("/c"), command});
}

void ProcessGroup::attach(QProcess& leader) {
    leader_ = &leader;
    id_ = leader.processId();
}

bool ProcessGroup::alive() const {
    return leader_ && leader_->state() != QProcess::NotRunning;
}

void ProcessGroup::terminate() {
    if (leader_)
        leader_->kill();
}

void ProcessGroup::kill() {
    if (leader_)
        leader_->kill();
}

void ProcessGroup::reap() {}

} // namespace ruvex

#endif
