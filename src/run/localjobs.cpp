/*
 * Starts programs with posix_spawn and reports how each ended through the event loop. The
 * constructor builds one marked environment that start() hands to every job, and start() records
 * each child in running_ with something that wakes collect(): a notifier on its pidfd, or a timer.
 * collect() reaps the child, drops the record and then emits ended(). An entry in running_ is
 * therefore a child not yet reaped, whose pid the kernel cannot reuse, and signalAll() relies on
 * that when it signals groups by pid.
 */
#include "run/localjobs.h"

#include "run/processgroup.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ruvex {

namespace {

// On failure returns -1 with errno set, which makes start() fall back to polling.
int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Exit code 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
int statusOf(int wait) {
    return WIFEXITED(wait) ? WEXITSTATUS(wait) : WIFSIGNALED(wait) ? 128 + WTERMSIG(wait) : -1;
}

} // namespace

struct LocalJobs::Running {
    qsizetype tag = 0;
    pid_t pid = 0;
    int pidfd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* poll = nullptr; // where the kernel gives no pidfd
};

LocalJobs::LocalJobs(const QString& programFolder, QObject* parent)
    : QObject(parent), group_(std::make_unique<ProcessGroup>()) {
    // Must come before watch(), which does nothing while the group has no mark.
    const QByteArray mark = group_->markMake(programFolder);
    // Keeps the "=", so that only this very variable is dropped from the inherited environment,
    // not one whose name merely begins the same.
    const QByteArray name = mark.left(mark.indexOf('=') + 1);
    for (char** e = environ; e && *e; ++e)
        if (!QByteArray(*e).startsWith(name))
            environment_.emplace_back(*e);
    environment_.push_back(mark);
    // The pointers lead into environment_, so it must not change once they are taken.
    for (QByteArray& entry : environment_)
        envp_.push_back(entry.data());
    envp_.push_back(nullptr);
    // Should this process be killed, the watcher ends every process with the mark.
    group_->watch();
}

LocalJobs::~LocalJobs() {
    // SIGKILL goes first, as the waits below block until each job has ended.
    signalAll(SIGKILL);
    for (const auto& job : running_) {
        int wait = 0;
        while (::waitpid(job->pid, &wait, 0) < 0 && errno == EINTR) {
        }
        delete job->notifier;
        delete job->poll;
        if (job->pidfd >= 0)
            ::close(job->pidfd);
    }
    running_.clear();
}

bool LocalJobs::start(qsizetype tag, const LocalJob& job) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // File actions run in the order added: the folder is entered first, so relative output names
    // resolve inside it.
    posix_spawn_file_actions_addchdir_np(&actions, job.folder.constData());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (job.output >= 0)
        posix_spawn_file_actions_adddup2(&actions, job.output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, job.outputName.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Sharing one open file keeps a common write position; opening it twice would let the two
    // streams overwrite each other.
    if (job.output < 0 && job.outputName == job.errorName)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, job.errorName.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A group of its own; no signal of this process's blocked, SIGPIPE as a tool expects it.
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    // 0 makes the child's pid its group id, which signalAll() negates to reach the group.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    std::vector<char*> argv;
    QByteArrayList arguments = job.arguments;
    for (QByteArray& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp_.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns its error; it is put into errno after the cleanup calls, which might
    // change it.
    if (err != 0) {
        errno = err;
        return false;
    }
    auto running = std::make_unique<Running>();
    Running* r = running.get();
    r->tag = tag;
    r->pid = pid;
    r->pidfd = pidfdOpen(pid);
    if (r->pidfd >= 0) {
        r->notifier = new QSocketNotifier(r->pidfd, QSocketNotifier::Read);
        connect(r->notifier, &QSocketNotifier::activated, this, [this, r] { collect(r); });
    } else {
        r->poll = new QTimer;
        connect(r->poll, &QTimer::timeout, this, [this, r] { collect(r); });
        r->poll->start(5);
    }
    running_.push_back(std::move(running));
    return true;
}

void LocalJobs::collect(Running* job) {
    int wait = 0;
    pid_t got;
    while ((got = ::waitpid(job->pid, &wait, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0)
        return; // not yet
    const qsizetype tag = job->tag;
    const int status = got == job->pid ? statusOf(wait) : -1;
    const auto it = std::find_if(running_.begin(), running_.end(),
                                 [job](const auto& r) { return r.get() == job; });
    // Out of running_ before ended() is emitted, so a slot that calls running() or start() finds
    // this job gone; done keeps the record alive until the return.
    std::unique_ptr<Running> done = std::move(*it);
    running_.erase(it);
    // Its signal is being delivered: the notifier goes once it is over.
    if (done->notifier) {
        done->notifier->setEnabled(false);
        const int fd = done->pidfd;
        // Closed only after the notifier is destroyed, so it never watches a closed or reused
        // descriptor.
        connect(done->notifier, &QObject::destroyed, [fd] { ::close(fd); });
        done->notifier->deleteLater();
    }
    if (done->poll) {
        done->poll->stop();
        done->poll->deleteLater();
    }
    emit ended(tag, status);
}

void LocalJobs::signalAll(int signal) {
    for (const auto& job : running_)
        ::kill(-job->pid, signal);
    // What left its group still carries the mark.
    if (signal == SIGKILL)
        group_->kill();
    else
        group_->terminate();
}

void LocalJobs::terminate() {
    signalAll(SIGTERM);
}

void LocalJobs::kill() {
    signalAll(SIGKILL);
}

} // namespace ruvex
