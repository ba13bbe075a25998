/*
 * Runs one shell command as a process group of its own, gathers what it prints and tells how it
 * ended. start launches it and the rest is driven by signals: output goes into the shared Impl,
 * and the end of the shell leads to finish, at once for a normal run, or after a stop once the
 * group is gone or given up on. batchRun wraps this in a blocking call by lending the process to a
 * waiter. An object carries one successful start, and outcome can be read at any time.
 */
#include "run/batchrun.h"

#include "run/processgroup.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <csignal>

namespace ruvex {
namespace {

constexpr int StopGraceMs = 1000; // SIGTERM, then SIGKILL to what is left
constexpr int GroupPollMs = 20;   // while the leader is gone but members remain
constexpr int AfterKillMs = 2000; // a member that SIGKILL cannot end (EPERM) is given up on

} // namespace

struct BatchProcess::Impl {
    QProcess process;
    ProcessGroup group;
    // graceTimer runs from stop's SIGTERM to the SIGKILL. pollTimer runs only after a stopped
    // shell has ended while members of its group live on, since QProcess tells of the shell alone.
    QTimer graceTimer;
    QTimer pollTimer;
    QElapsedTimer sinceKill;
    BatchOutcome outcome;
    bool running = false;
    bool stopping = false;

    // Keeps at most twice the limit, so that trimming the front stays linear overall.
    void consoleAppend(const QByteArray& chunk) {
        outcome.console.append(chunk);
        // With the limit at 256 KiB, the buffer grows to 512 KiB before it is cut back to its last
        // 256 KiB, so at least 256 KiB arrive between two cuts.
        if (outcome.console.size() > 2 * ConsoleLimit) {
            outcome.console.remove(0, outcome.console.size() - ConsoleLimit);
            outcome.consoleTruncated = true;
        }
    }
    void killGroup() {
        group.kill();
        // The poll timer measures AfterKillMs from here; until this clock has started, it does not
        // give up.
        sinceKill.start();
    }
};

BatchProcess::BatchProcess(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
    d->graceTimer.setSingleShot(true);
    d->graceTimer.setInterval(StopGraceMs);
    d->pollTimer.setInterval(GroupPollMs);

    connect(&d->process, &QProcess::readyReadStandardOutput, this,
            [this] { d->consoleAppend(d->process.readAllStandardOutput()); });
    connect(&d->process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus st) {
        d->consoleAppend(d->process.readAllStandardOutput());
        // After a crash QProcess gives the signal number as the code, so a shell ended by SIGKILL
        // (9) is reported as 137, the way a shell reports its own commands.
        d->outcome.exitStatus = st == QProcess::NormalExit ? code : 128 + code;
        if (!d->stopping) {
            finish();
            return;
        }
        // Stopped: the run is over only when nothing of its group is left.
        d->group.reap();
        if (d->group.alive())
            d->pollTimer.start();
        else
            finish();
    });
    connect(&d->graceTimer, &QTimer::timeout, this, [this] {
        if (d->group.alive())
            d->killGroup();
    });
    connect(&d->pollTimer, &QTimer::timeout, this, [this] {
        d->group.reap();
        const bool givenUp = d->sinceKill.isValid() && d->sinceKill.elapsed() > AfterKillMs;
        if (!d->group.alive() || givenUp)
            finish();
    });
}

BatchProcess::~BatchProcess() {
    // Without this, the waits below could deliver the process's finished signal into the handlers
    // of an object being destroyed.
    d->process.disconnect(this);
    d->graceTimer.stop();
    d->pollTimer.stop();
    if (d->process.state() == QProcess::NotRunning) {
        d->group.reap();
        if (!d->group.alive())
            return;
    }
    // Nothing the run started outlives it, background jobs of the batch included.
    d->group.terminate();
    // One deadline covers both the wait for the shell and the drain after it, so SIGTERM gets
    // about a second in total, not a second for each.
    QDeadlineTimer grace(StopGraceMs);
    if (d->process.state() != QProcess::NotRunning)
        d->process.waitForFinished(StopGraceMs);
    auto drain = [this](QDeadlineTimer until) {
        for (;;) {
            if (d->process.state() == QProcess::NotRunning)
                d->group.reap();
            if (!d->group.alive() || until.hasExpired())
                return;
            QThread::msleep(5);
        }
    };
    drain(grace);
    if (d->group.alive() || d->process.state() != QProcess::NotRunning) {
        d->group.kill();
        d->process.waitForFinished(AfterKillMs);
        drain(QDeadlineTimer(AfterKillMs));
    }
}

// A stopped run is ruled out first, as its failed exit comes from the stop. The signal tests hold
// both when the shell itself died and when it passes on a command's end: with SIGXFSZ as 25,
// either gives 153. A limit of zero was not set and so cannot be the cause.
LimitHit batchLimitHit(const BatchOutcome& outcome) {
    if (!outcome.started || outcome.stopped || outcome.exitStatus == 0)
        return LimitHit::None;
    const RunLimits& limits = outcome.limits;
    if (limits.outputBytes > 0 && outcome.exitStatus == 128 + SIGXFSZ)
        return LimitHit::Output;
    if (limits.cpuSeconds > 0 && outcome.exitStatus == 128 + SIGXCPU)
        return LimitHit::Cpu;
    if (limits.memoryBytes > 0) {
        // What sed, grep, gawk and the shell say when an allocation fails.
        const QByteArray console = outcome.console.toLower();
        for (const char* said : {"memory exhausted", "cannot allocate", "cannot reallocate",
                                 "couldn't allocate", "couldn't re-allocate", "out of memory"})
            if (console.contains(said))
                return LimitHit::Memory;
    }
    return LimitHit::None;
}

bool BatchProcess::start(const QString& appDir, const QString& command, const RunLimits& limits) {
    // A second start after a successful one is refused even when the run is over, so outcomes
    // never mix. A failed start leaves started false and may be tried again.
    if (d->running || d->outcome.started)
        return false;
    d->outcome.limits = limits;
    d->group.prepare(d->process, command, appDir, limits);
    // The child alone runs in the program folder; this process keeps its current folder.
    d->process.setWorkingDirectory(appDir);
    // A command that reads standard input meets its end at once instead of waiting for input.
    d->process.setStandardInputFile(QProcess::nullDevice());
    // Merging puts error messages into the standard output channel, the only one the handlers
    // read.
    d->process.setProcessChannelMode(QProcess::MergedChannels);
    d->process.start();
    if (!d->process.waitForStarted(-1)) {
        d->outcome.error = d->process.errorString();
        return false;
    }
    d->group.attach(d->process);
    d->outcome.started = true;
    d->outcome.processId = d->process.processId();
    d->running = true;
    return true;
}

bool BatchProcess::isRunning() const {
    return d->running;
}

void BatchProcess::stop() {
    if (!d->running || d->stopping)
        return;
    // Set before the signal goes out, so that the handler of the shell's end waits for the group
    // instead of finishing at once. It also turns a repeated stop into a no-op that does not
    // restart the grace period.
    d->stopping = true;
    d->outcome.stopped = true;
    d->group.terminate();
    d->graceTimer.start();
}

BatchOutcome BatchProcess::outcome() const {
    BatchOutcome out = d->outcome;
    // The buffer may hold up to twice the limit between cuts. With 300 KiB in it, the caller gets
    // the last 256 KiB and is told of the cut, though consoleAppend has made none yet.
    if (out.console.size() > ConsoleLimit) {
        out.console = out.console.right(ConsoleLimit);
        out.consoleTruncated = true;
    }
    return out;
}

void BatchProcess::finish() {
    d->graceTimer.stop();
    d->pollTimer.stop();
    // Cleared before the signal, so that a slot asking isRunning sees the run as over.
    d->running = false;
    emit finished();
}

void PlainBatchWaiter::wait(BatchProcess& process) {
    QEventLoop loop;
    QObject::connect(&process, &BatchProcess::finished, &loop, &QEventLoop::quit);
    // finished is emitted once per run; entering the loop after it has passed would wait forever.
    if (process.isRunning())
        loop.exec();
}

BatchOutcome batchRun(const QString& appDir, const QString& command, BatchWaiter& waiter,
                      const RunLimits& limits) {
    BatchProcess process;
    if (process.start(appDir, command, limits))
        waiter.wait(process);
    // The outcome is copied before process is destroyed. The destructor then ends background jobs
    // the command left in its group, which can delay the return by the grace periods.
    return process.outcome();
}

} // namespace ruvex
