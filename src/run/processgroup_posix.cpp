#include "run/processgroup.h"

#include <QProcess>
#include <QString>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace ruvex {
namespace {

// While a run lasts this process is the subreaper of its descendants: a member of the group
// whose parent died (the shell, after SIGTERM) becomes our child instead of init's, so that it
// can be collected at once rather than whenever init gets round to it; until then a dead member
// still counts as a member of the group.
std::atomic<int> adopters{0};
bool wasSubreaper = false;

bool adoptionAcquire() {
#ifdef Q_OS_LINUX
    if (adopters.fetch_add(1) == 0) {
        int on = 0;
        wasSubreaper = prctl(PR_GET_CHILD_SUBREAPER, &on) == 0 && on != 0;
        if (!wasSubreaper)
            prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    return true;
#else
    return false;
#endif
}

void adoptionRelease() {
#ifdef Q_OS_LINUX
    if (adopters.fetch_sub(1) == 1 && !wasSubreaper)
        prctl(PR_SET_CHILD_SUBREAPER, 0);
#endif
}

} // namespace

ProcessGroup::ProcessGroup() : adopting_(adoptionAcquire()) {}

ProcessGroup::~ProcessGroup() {
    if (adopting_)
        adoptionRelease();
}

void ProcessGroup::prepare(QProcess& process, const QString& command) {
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({command});
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void ProcessGroup::attach(QProcess& leader) {
    leader_ = &leader;
    id_ = leader.processId(); // the leader's id is the group's id
}

bool ProcessGroup::alive() const {
    if (id_ <= 0)
        return false;
    return ::kill(-pid_t(id_), 0) == 0 || errno == EPERM;
}

void ProcessGroup::terminate() {
    if (id_ > 0)
        ::kill(-pid_t(id_), SIGTERM);
}

void ProcessGroup::kill() {
    if (id_ > 0)
        ::kill(-pid_t(id_), SIGKILL);
}

void ProcessGroup::reap() {
    if (id_ <= 0)
        return;
    int status = 0;
    while (::waitpid(-pid_t(id_), &status, WNOHANG) > 0) {
    }
}

} // namespace ruvex
