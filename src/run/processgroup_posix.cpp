#include "run/processgroup.h"

#include "run/batchrun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <optional>
#include <sys/resource.h>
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

// The environment variable that marks a run's processes: "<folder>:<panel>:<run>", the folder
// being a digest of the program folder's path.
constexpr char MarkName[] = "RUVEX_RUN";

QByteArray folderMark(const QString& appDir) {
    const QString folder = QDir::cleanPath(QFileInfo(appDir).absoluteFilePath());
    return QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

// The processes whose environment holds MarkName with a value that starts with the prefix
// (the whole value when exact); owners: where given, the process that marked each of them
// (the number after the prefix).
QList<qint64> processesMarked(const QByteArray& prefix, bool exact,
                              QList<qint64>* owners = nullptr) {
    QList<qint64> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    // "\0RUVEX_RUN=<prefix>", and the value's end after it when exact.
    QByteArray wanted = QByteArray(1, '\0') + MarkName + '=' + prefix;
    if (exact)
        wanted += '\0';
    const qint64 self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            continue; // gone, or another user's
        QByteArray vars = QByteArray(1, '\0') + environ.readAll();
        if (!vars.endsWith('\0'))
            vars += '\0';
        const qsizetype at = vars.indexOf(wanted);
        if (at < 0)
            continue;
        found << pid;
        if (owners) {
            const qsizetype from = at + wanted.size();
            const qsizetype colon = vars.indexOf(':', from);
            owners->append(vars.mid(from, colon < 0 ? 0 : colon - from).toLongLong());
        }
    }
    ::closedir(proc);
    return found;
}

// Of this process's own children, those marked with the value; empty when the kernel does not
// list children (then nullopt). Once a group is gone, whatever of the run is left has escaped it
// and, this process being the subreaper, is one of its children: no scan of every process.
std::optional<QList<qint64>> childrenMarked(const QByteArray& mark) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return std::nullopt;
    const QByteArray wanted = QByteArray(1, '\0') + MarkName + '=' + mark + '\0';
    QList<qint64> found;
    bool listed = false;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        QFile children(
            QStringLiteral("/proc/self/task/%1/children").arg(QString::fromLatin1(entry->d_name)));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        listed = true;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            QFile environ(
                QStringLiteral("/proc/%1/environ").arg(QString::fromLatin1(pid.trimmed())));
            if (!environ.open(QIODevice::ReadOnly))
                continue;
            QByteArray vars = QByteArray(1, '\0') + environ.readAll();
            if (!vars.endsWith('\0'))
                vars += '\0';
            if (vars.contains(wanted))
                found << pid.trimmed().toLongLong();
        }
    }
    ::closedir(tasks);
    if (!listed)
        return std::nullopt;
    return found;
}

std::atomic<int> runCount{0};

} // namespace

ProcessGroup::ProcessGroup() : adopting_(adoptionAcquire()) {}

ProcessGroup::~ProcessGroup() {
    if (watcher_) {
        // Its input's end: what the run left is ended now, as after a kill.
        watcher_->closeWriteChannel();
        watcher_->waitForFinished(5000);
    }
    if (adopting_)
        adoptionRelease();
}

void ProcessGroup::watch() {
    if (mark_.isEmpty())
        return;
    watcher_ = std::make_unique<QProcess>();
    // Its standard input is a pipe only this process holds the writing end of (Qt's pipes close
    // on exec): it reads end of file once this process is gone. The terminal's signals are for
    // this process, which stops its run itself. Then every marked process is ended, again until
    // none is found (a shell may start one between a look and the kill).
    watcher_->setProgram(QStringLiteral("/bin/sh"));
    watcher_->setArguments(
        {QStringLiteral("-c"),
         QStringLiteral("trap '' INT TERM HUP QUIT\n"
                        "read -r _\n"
                        "n=0\n"
                        "while [ $n -lt 100 ]; do\n"
                        "    set -- $(grep -lzxF \"$0\" /proc/[0-9]*/environ 2>/dev/null)\n"
                        "    [ $# -gt 0 ] || exit 0\n"
                        "    for f; do f=${f#/proc/}; kill -9 \"${f%/environ}\" 2>/dev/null; done\n"
                        "    n=$((n + 1))\n"
                        "done\n"),
         QString::fromLatin1(QByteArray(MarkName) + '=' + mark_)});
    watcher_->setStandardOutputFile(QProcess::nullDevice());
    watcher_->setStandardErrorFile(QProcess::nullDevice());
    watcher_->start();
    if (!watcher_->waitForStarted())
        watcher_.reset();
}

qint64 boundedRunMemory() {
    constexpr qint64 cap = qint64(2) << 30;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return cap;
    return std::min(cap, qint64(pages) * pageSize / 2);
}

QByteArray ProcessGroup::markMake(const QString& appDir) {
    mark_ = folderMark(appDir) + ':' + QByteArray::number(::getpid()) + ':' +
            QByteArray::number(runCount.fetch_add(1) + 1);
    return QByteArray(MarkName) + '=' + mark_;
}

void ProcessGroup::prepare(QProcess& process, const QString& command, const QString& appDir) {
    prepare(process, command, appDir, RunLimits());
}

void ProcessGroup::prepare(QProcess& process, const QString& command, const QString& appDir,
                           const RunLimits& limits) {
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({command});
    markMake(appDir);
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(MarkName), QString::fromLatin1(mark_));
    process.setProcessEnvironment(environment);
    const pid_t panel = ::getpid();
    const RunLimits bounds = limits;
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([panel, bounds] {
        ::setpgid(0, 0);
        if (bounds.bounded()) {
            // Never above a limit the panel itself was given.
            const auto limit = [](int resource, rlim_t soft, rlim_t hard) {
                rlimit value{soft, hard};
                rlimit now{};
                if (::getrlimit(resource, &now) == 0 && now.rlim_max != RLIM_INFINITY) {
                    value.rlim_cur = std::min(value.rlim_cur, now.rlim_max);
                    value.rlim_max = std::min(value.rlim_max, now.rlim_max);
                }
                if (::setrlimit(resource, &value) != 0)
                    ::_exit(127); // never run unbounded what was to be bounded
            };
            if (bounds.memoryBytes > 0)
                limit(RLIMIT_AS, rlim_t(bounds.memoryBytes), rlim_t(bounds.memoryBytes));
            if (bounds.outputBytes > 0)
                limit(RLIMIT_FSIZE, rlim_t(bounds.outputBytes), rlim_t(bounds.outputBytes));
            // SIGXCPU at the soft limit; SIGKILL a second later for one that ignores it.
            if (bounds.cpuSeconds > 0)
                limit(RLIMIT_CPU, rlim_t(bounds.cpuSeconds), rlim_t(bounds.cpuSeconds + 1));
            // A tool a limit ends leaves no core file in the program folder.
            limit(RLIMIT_CORE, 0, 0);
        }
#ifdef Q_OS_LINUX
        // The shell goes with the panel, however the panel ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != panel)
            ::_exit(127);
#endif
    });
}

int ProcessGroup::endLeftovers(const QString& appDir) {
    // Only what a dead process started: a --apply or --test of the same folder still running
    // has its own marks under its own id.
    QList<qint64> owners;
    const QList<qint64> marked = processesMarked(folderMark(appDir) + ':', false, &owners);
    int ended = 0;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        const qint64 owner = owners.value(i);
        if (owner > 0 && (::kill(pid_t(owner), 0) == 0 || errno == EPERM))
            continue;
        ::kill(pid_t(marked[i]), SIGKILL);
        ++ended;
    }
    return ended;
}

QList<qint64> ProcessGroup::marked() const {
    if (mark_.isEmpty())
        return {};
    const QList<qint64> now = processesMarked(mark_, true);
    for (qint64 pid : now)
        if (!seen_.contains(pid))
            seen_ << pid;
    return now;
}

void ProcessGroup::signalAll(int signal) {
    if (id_ > 0)
        ::kill(-pid_t(id_), signal);
    for (qint64 pid : marked())
        ::kill(pid_t(pid), signal);
}

void ProcessGroup::attach(QProcess& leader) {
    leader_ = &leader;
    id_ = leader.processId(); // the leader's id is the group's id
}

bool ProcessGroup::alive() const {
    if (id_ <= 0)
        return false;
    if (::kill(-pid_t(id_), 0) == 0 || errno == EPERM)
        return true;
    // Those that left the group; one adopted and ended is a member until collected.
    if (adopting_) {
        if (const std::optional<QList<qint64>> left = childrenMarked(mark_)) {
            for (qint64 pid : *left)
                if (!seen_.contains(pid))
                    seen_ << pid;
            if (!left->isEmpty())
                return true;
        } else if (!marked().isEmpty()) {
            return true;
        }
    } else if (!marked().isEmpty()) {
        return true;
    }
    for (qint64 pid : std::as_const(seen_))
        if (::kill(pid_t(pid), 0) == 0)
            return true;
    return false;
}

void ProcessGroup::terminate() {
    signalAll(SIGTERM);
}

void ProcessGroup::kill() {
    signalAll(SIGKILL);
}

void ProcessGroup::reap() {
    if (id_ <= 0)
        return;
    int status = 0;
    while (::waitpid(-pid_t(id_), &status, WNOHANG) > 0) {
    }
    // Adopted members that left the group are collected by their own ids.
    for (auto it = seen_.begin(); it != seen_.end();) {
        const pid_t got = ::waitpid(pid_t(*it), &status, WNOHANG);
        if (got > 0 || (got < 0 && errno == ECHILD && ::kill(pid_t(*it), 0) != 0))
            it = seen_.erase(it);
        else
            ++it;
    }
}

} // namespace ruvex
