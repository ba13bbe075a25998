/*
 * Runs test cases in parallel through a few long-lived shells and reports them in task order.
 * start makes a temporary folder and defers the launch to the event loop; hand then writes a case
 * into its numbered subfolder and sends that number to a shell, and workerRead takes the answers,
 * collects results and hands out more. workerEnded replaces a shell that died while cases are
 * left. Both store into outcomes_, which flush empties in order before it finally emits finished.
 * Everything happens in the event loop of one thread, so the shared queues need no lock.
 */
#include "run/casesrun.h"

#include "core/common.h"
#include "run/processgroup.h"
#include "run/workfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ruvex {

namespace {

constexpr char FolderPrefix[] = "ruvex-test-";
constexpr int StopGraceMs = 1000; // SIGTERM, then SIGKILL to what is left
constexpr qint64 ConsoleTail = 4000;

// The end of the tool's message, enough to say why.
QByteArray consoleTail(const QByteArray& path) {
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A message of 10000 bytes is read from offset 6000, so the tail may begin in the middle of a
    // line.
    if (f.size() > ConsoleTail)
        f.seek(f.size() - ConsoleTail);
    return f.readAll();
}

void folderRemove(const QByteArray& path) {
    QDir(QFile::decodeName(path)).removeRecursively();
}

} // namespace

CaseTask caseTaskOf(const Chain& chain, const QStringList& templates, CaseFiles files) {
    // A single step is stored as a plain script and template with the chain left empty. hand tells
    // the two kinds apart by whether the chain has more than one step.
    if (chain.steps.size() == 1)
        return {chain.steps.first().script, templates.value(0), std::move(files)};
    return {{}, {}, std::move(files), chain, templates};
}

bool CaseOutcome::passed() const {
    // started is asked for as well, because the status and result of a case that never ran say
    // nothing, even if they happen to match.
    return problem.isEmpty() && started && casePasses(data, result, status);
}

CaseVerdict CaseOutcome::verdict() const {
    CaseVerdict v;
    v.passed = passed();
    v.expectedStatus = data.status;
    v.actualStatus = status;
    v.expected = data.expected;
    v.actual = result;
    v.hasExpected = data.hasExpected;
    v.console = console;
    v.problem = problem;
    return v;
}

void casesRunLeftoversSweep(const QString& programFolder) {
    // The sweep may report several folders of dead runs, but one call ends the leftover batches
    // for the program folder, so it is made at the first only.
    bool ended = false;
    runFoldersSweep(QString::fromLatin1(FolderPrefix), [&](const QByteArray&) {
        // Their batches carry the program folder's mark under the dead run's id.
        if (!std::exchange(ended, true))
            ProcessGroup::endLeftovers(programFolder);
    });
}

namespace {

// Cases handed to a worker ahead, so that it never waits for this process between two.
constexpr std::size_t WorkerAhead = 2;

} // namespace

// cases and indexes are parallel queues: an entry is added to and taken from both together. The
// front is the case whose answer is due next, and those behind it wait in the shell's input.
// closed means that the input was shut and no further case may be handed over.
struct CasesRun::Worker {
    QProcess process;
    ProcessGroup group;
    QByteArray pending; // the last, unfinished line of its output
    std::deque<std::unique_ptr<CaseOutcome>> cases;
    std::deque<qsizetype> indexes;
    bool closed = false;
};

// A jobs value of zero or less means one worker per processor thread, and at least one. outcomes_
// gets an empty slot per task, its size read from tasks_ because the parameter has been moved
// from; tasks_ must therefore be declared before it.
CasesRun::CasesRun(std::vector<CaseTask> tasks, int jobs, QString programFolder, QObject* parent)
    : QObject(parent), tasks_(std::move(tasks)),
      jobs_(jobs > 0 ? jobs : std::max(1, QThread::idealThreadCount())),
      programFolder_(std::move(programFolder)), outcomes_(tasks_.size()) {}

CasesRun::~CasesRun() {
    for (const auto& w : workers_) {
        // The wait below could otherwise call workerEnded, which removes from workers_ while this
        // loop walks it and may start a new shell.
        w->process.disconnect(this);
        w->group.kill();
        w->process.waitForFinished(2000);
        w->group.reap();
    }
    workers_.clear();
    if (!folder_.isEmpty())
        folderRemove(folder_);
}

QByteArray CasesRun::caseFolder(qsizetype index) const {
    // Folders count from 1, so index 0 lives in "1". The same number goes to the shell and comes
    // back in its answer, where workerRead subtracts 1 again.
    return folder_ + '/' + QByteArray::number(index + 1);
}

bool CasesRun::start(QByteArray* why) {
    casesRunLeftoversSweep(programFolder_);
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + '/' + FolderPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        *why = "cannot make a work folder in " + QFile::encodeName(QDir::tempPath()) + ": " +
               qt_error_string(errno).toLocal8Bit();
        return false;
    }
    // mkdtemp has put the real name into pattern. It is stored before the files are written, so
    // that the destructor removes the folder even when start fails below.
    folder_ = pattern;
    // A worker (jobs/caseworker.sh) is handed one case folder's number at a time.
    if (!workBytesWrite(folder_ + '/' + OwnerName, runOwnerLine()) ||
        !jobScriptWrite(CaseWorkerScript, QFile::decodeName(folder_ + "/worker.sh"))) {
        *why = "cannot write in the work folder " + folder_;
        return false;
    }
    // Deferred so that no signal is emitted before start has returned. With no tasks no worker
    // starts, and the flush here is what emits finished.
    QTimer::singleShot(0, this, [this] {
        // No more shells than cases: three tasks with eight jobs start three.
        const qsizetype workers = std::min<qsizetype>(jobs_, qsizetype(tasks_.size()));
        for (qsizetype i = 0; i < workers && !stopping_; ++i)
            workerStart();
        flush();
    });
    return true;
}

void CasesRun::workerStart() {
    auto worker = std::make_unique<Worker>();
    // This pointer stays valid for the slots when workers_ grows or the Worker moves to
    // endedWorkers_, since only the owning unique_ptr moves.
    Worker* w = worker.get();
    QProcess& p = w->process;
    if (limits_)
        w->group.prepare(p, QStringLiteral("worker.sh"), programFolder_, *limits_);
    else
        w->group.prepare(p, QStringLiteral("worker.sh"), programFolder_);
    // Replaces the arguments as a whole, so it has to follow prepare. prepare is given the program
    // folder, the one the leftovers sweep passes to endLeftovers, while the shell itself runs in
    // the work folder.
    p.setArguments({QStringLiteral("worker.sh"), QFile::decodeName(folder_)});
    p.setWorkingDirectory(QFile::decodeName(folder_));
    p.setStandardErrorFile(QProcess::nullDevice());
    connect(&p, &QProcess::readyReadStandardOutput, this, [this, w] { workerRead(w); });
    connect(&p, &QProcess::finished, this, [this, w] { workerEnded(w); });
    connect(&p, &QProcess::errorOccurred, this, [this, w](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            workerEnded(w);
    });
    workers_.push_back(std::move(worker));
    p.start();
    // workerEnded may already have run inside start and taken the worker out of workers_. p is
    // still valid here because endedWorkers_ is cleared only from the event loop.
    if (p.state() == QProcess::NotRunning)
        return; // told by errorOccurred
    w->group.attach(p);
    while (w->cases.size() < WorkerAhead && hand(w)) {
    }
    // Cases can run out before this worker gets one, as hand settles unreadable cases itself. Its
    // input is then closed at once, for no answer will come that could lead to closing it later.
    if (w->cases.empty()) {
        w->closed = true;
        p.closeWriteChannel();
    }
}

// Gives the worker one case and returns true, or returns false when none is left or the run is
// stopping. Cases put back by a dead shell go before new ones. A case that cannot be read or
// written out gets its outcome here and the loop goes on, so one call may settle several.
bool CasesRun::hand(Worker* worker) {
    while (!stopping_ && (!again_.empty() || next_ < qsizetype(tasks_.size()))) {
        qsizetype index = 0;
        if (!again_.empty()) {
            index = again_.front();
            again_.pop_front();
        } else {
            index = next_++;
        }
        const CaseTask& task = tasks_[std::size_t(index)];
        auto outcome = std::make_unique<CaseOutcome>();
        outcome->data = caseRead(task.files);
        if (outcome->data.failure) {
            const Failure& f = outcome->data.failure;
            outcome->problem =
                nameEscaped(outcome->data.failedPath) + ": " + f.reason.toLocal8Bit();
            outcomes_[std::size_t(index)] = std::move(outcome);
            continue;
        }
        const QByteArray folder = caseFolder(index);
        Failure failure;
        const bool chained = task.chain.steps.size() > 1;
        const QByteArray batch = chained ? chainBatchLine(task.chain, task.templates)
                                         : workBatch(task.commandTemplate, task.script);
        // The folder must not exist yet. For a case that is handed out a second time this holds
        // because workerEnded removed its folder before putting it back.
        bool made = ::mkdir(folder.constData(), 0700) == 0;
        if (!made)
            failure.code = errno;
        // A chain's later steps each in a script file of its own; the first is the work script.
        for (qsizetype k = 1; chained && made && k < task.chain.steps.size(); ++k) {
            made = workBytesWrite(folder + '/' + QFile::encodeName(chainScriptName(k)),
                                  task.chain.steps[k].script);
            if (!made)
                failure.code = errno;
        }
        if (!made ||
            !workInputsWrite(QFile::decodeName(folder),
                             {chained ? QByteArrayView(task.chain.steps[0].script) : task.script,
                              outcome->data.input, batch},
                             &failure)) {
            outcome->problem = "cannot write the work files in " + folder + ": " +
                               qt_error_string(failure.code).toLocal8Bit();
            folderRemove(folder);
            outcomes_[std::size_t(index)] = std::move(outcome);
            continue;
        }
        // Queued before the number is sent, since workerRead accepts an answer only if it matches
        // the front of the queue.
        worker->cases.push_back(std::move(outcome));
        worker->indexes.push_back(index);
        worker->process.write(QByteArray::number(index + 1) + '\n');
        return true;
    }
    return false;
}

// Splits the output into lines of a case number and an exit status. "5 1" means that the case at
// index 4 ended with status 1. A line may arrive in pieces, so the unfinished rest stays in
// pending for the next call.
void CasesRun::workerRead(Worker* worker) {
    worker->pending += worker->process.readAllStandardOutput();
    qsizetype at = 0;
    for (qsizetype end; (end = worker->pending.indexOf('\n', at)) >= 0; at = end + 1) {
        const QByteArray line = worker->pending.mid(at, end - at);
        const qsizetype space = line.indexOf(' ');
        bool ok = false;
        const qsizetype number = line.left(space).toLongLong(&ok);
        // A line that does not start with the number of the case due next is skipped, so it cannot
        // be booked to another case.
        if (!ok || worker->indexes.empty() || worker->indexes.front() != number - 1)
            continue;
        CaseOutcome& out = *worker->cases.front();
        out.started = true;
        out.status = line.mid(space + 1).toInt();
        const QByteArray w = caseFolder(number - 1) + '/';
        Failure failure;
        if (!bytesFileRead(w + ResultWorkName, &out.result, &failure))
            out.problem = "cannot read the result: " + failure.reason.toLocal8Bit();
        out.console = consoleTail(w + ConsoleName);
        // Removed as soon as result and message are in memory, so the disk does not hold the files
        // of all cases until the end.
        folderRemove(caseFolder(number - 1));
        outcomes_[std::size_t(number - 1)] = std::move(worker->cases.front());
        worker->cases.pop_front();
        worker->indexes.pop_front();
        // Each answer makes room for another case, which keeps the shell supplied. The input is
        // closed only once its queue is empty too, that is, after the last answer.
        if (!worker->closed && !hand(worker) && worker->cases.empty()) {
            worker->closed = true;
            worker->process.closeWriteChannel();
        }
    }
    worker->pending.remove(0, at);
    flush();
}

// Settles what a shell leaves behind. Output still unread is taken first, so that a case answered
// just before the end is not counted as lost. After that the signals are cut, and the cases still
// queued are failed or put back.
void CasesRun::workerEnded(Worker* worker) {
    if (worker->process.state() == QProcess::NotRunning &&
        worker->process.error() != QProcess::FailedToStart)
        workerRead(worker);
    worker->process.disconnect(this);
    // Ended in the middle of a case: what that case started goes with it.
    if (!worker->cases.empty())
        worker->group.kill();
    worker->group.reap();
    // The case it was running ended with it (Stop, or a signal to its group); those handed
    // after it had not begun and go to another shell.
    for (bool first = true; !worker->cases.empty(); first = false) {
        const qsizetype index = worker->indexes.front();
        std::unique_ptr<CaseOutcome> out = std::move(worker->cases.front());
        folderRemove(caseFolder(index));
        worker->cases.pop_front();
        worker->indexes.pop_front();
        // With cases 5 and 6 queued, 5 is reported as having ended the shell and 6 goes to again_.
        // While stopping, both are reported as stopped.
        if (!first && !stopping_) {
            again_.push_back(index);
            continue;
        }
        out->problem = stopping_ ? QByteArray("stopped")
                                 : "its batch ended the shell that ran it (" +
                                       worker->process.errorString().toLocal8Bit() + ')';
        outcomes_[std::size_t(index)] = std::move(out);
    }
    for (auto it = workers_.begin(); it != workers_.end(); ++it) {
        if (it->get() == worker) {
            // This runs inside a signal of the worker's own QProcess, which must not be deleted
            // there. The worker is parked and deleted from the event loop; one timer serves those
            // parked before it fires.
            if (endedWorkers_.empty())
                QTimer::singleShot(0, this, [this] { endedWorkers_.clear(); });
            endedWorkers_.push_back(std::move(*it));
            workers_.erase(it);
            break;
        }
    }
    // Another in its place while cases are left; none when no shell can be started at all.
    const bool left = !again_.empty() || next_ < qsizetype(tasks_.size());
    if (!stopping_ && left && worker->process.error() != QProcess::FailedToStart) {
        workerStart();
    } else if (!stopping_ && left && workers_.empty()) {
        // With no shell running, nobody would fill the remaining slots and flush would never reach
        // the end. Those cases get the start error as their problem; while other shells still run,
        // this branch is not taken.
        const QByteArray why =
            "cannot start /bin/sh: " + worker->process.errorString().toLocal8Bit();
        for (; next_ < qsizetype(tasks_.size()); ++next_)
            again_.push_back(next_);
        for (const qsizetype index : std::as_const(again_)) {
            auto out = std::make_unique<CaseOutcome>();
            out->problem = why;
            outcomes_[std::size_t(index)] = std::move(out);
        }
        again_.clear();
    }
    flush();
}

// Tells outcomes strictly in task order: if case 3 ends before case 2, it waits in its slot. A
// told outcome is freed at once, which releases its bytes. The end also needs workers_ to be
// empty, because the shells use the folder removed here. After a stop, finished may come with
// cases untold, as those never handed out have no outcome.
void CasesRun::flush() {
    while (told_ < qsizetype(outcomes_.size()) && outcomes_[std::size_t(told_)]) {
        emit caseDone(told_, *outcomes_[std::size_t(told_)]);
        outcomes_[std::size_t(told_)].reset();
        ++told_;
    }
    const bool allTold = told_ == qsizetype(outcomes_.size());
    if (!ended_ && workers_.empty() && (allTold || stopping_)) {
        ended_ = true;
        folderRemove(folder_);
        folder_.clear();
        emit finished();
    }
}

void CasesRun::stop() {
    if (stopping_)
        return;
    // Set before the signals, so that workerEnded reports its cases as stopped and starts no
    // replacement.
    stopping_ = true;
    for (const auto& w : workers_)
        w->group.terminate();
    QTimer::singleShot(StopGraceMs, this, [this] {
        // Shells that ended within the grace period have left workers_ by now, so only the
        // remaining ones are killed.
        for (const auto& w : workers_)
            w->group.kill();
    });
    // Without a running worker, as before the deferred launch, no workerEnded will follow, and
    // this call emits finished.
    flush();
}

} // namespace ruvex
