#include "run/casesrun.h"

#include "core/common.h"
#include "run/commandline.h"
#include "run/processgroup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {

namespace {

constexpr char FolderPrefix[] = "ruvex-test-";
constexpr int StopGraceMs = 1000; // SIGTERM, then SIGKILL to what is left
constexpr qint64 ConsoleTail = 4000;

bool bytesWrite(const QByteArray& path, QByteArrayView bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    return ::close(fd) == 0;
}

// The end of the tool's message, enough to say why.
QByteArray consoleTail(const QByteArray& path) {
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (f.size() > ConsoleTail)
        f.seek(f.size() - ConsoleTail);
    return f.readAll();
}

void folderRemove(const QByteArray& path) {
    QDir(QFile::decodeName(path)).removeRecursively();
}

} // namespace

bool CaseOutcome::passed() const {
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

void casesRunLeftoversSweep() {
    const QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({QString::fromLatin1(FolderPrefix) + u'*'},
                                             QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QFile owner(temp.filePath(name) + QStringLiteral("/owner"));
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const pid_t pid = pid_t(owner.readAll().trimmed().toLongLong(&ok));
        if (ok && pid > 0 && ::kill(pid, 0) == -1 && errno == ESRCH)
            QDir(temp.filePath(name)).removeRecursively();
    }
}

struct CasesRun::Job {
    qsizetype index = 0;
    QByteArray folder;
    QProcess process;
    ProcessGroup group;
    std::unique_ptr<CaseOutcome> outcome;
};

CasesRun::CasesRun(std::vector<CaseTask> tasks, int jobs, QString programFolder, QObject* parent)
    : QObject(parent), tasks_(std::move(tasks)),
      jobs_(jobs > 0 ? jobs : std::max(1, QThread::idealThreadCount())),
      programFolder_(std::move(programFolder)), outcomes_(tasks_.size()) {}

CasesRun::~CasesRun() {
    for (const auto& job : running_) {
        job->process.disconnect(this);
        job->group.kill();
        job->process.waitForFinished(2000);
        job->group.reap();
    }
    running_.clear();
    if (!folder_.isEmpty())
        folderRemove(folder_);
}

bool CasesRun::start(QByteArray* why) {
    casesRunLeftoversSweep();
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + '/' + FolderPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        *why = "cannot make a work folder in " + QFile::encodeName(QDir::tempPath()) + ": " +
               qt_error_string(errno).toLocal8Bit();
        return false;
    }
    folder_ = pattern;
    if (!bytesWrite(folder_ + "/owner", QByteArray::number(::getpid()) + '\n')) {
        *why = "cannot write in the work folder " + folder_;
        return false;
    }
    QTimer::singleShot(0, this, &CasesRun::launch);
    return true;
}

void CasesRun::launch() {
    while (!stopping_ && next_ < qsizetype(tasks_.size()) && qsizetype(running_.size()) < jobs_) {
        const qsizetype index = next_++;
        const CaseTask& task = tasks_[std::size_t(index)];
        auto outcome = std::make_unique<CaseOutcome>();
        outcome->data = caseRead(task.files);
        if (outcome->data.failure) {
            const Failure& f = outcome->data.failure;
            outcome->problem = QFile::encodeName(f.path) + ": " + f.reason.toLocal8Bit();
            outcomes_[std::size_t(index)] = std::move(outcome);
            continue;
        }
        auto job = std::make_unique<Job>();
        job->index = index;
        job->folder = folder_ + '/' + QByteArray::number(index + 1);
        const QByteArray batch = commandLineMake(task.commandTemplate, task.script) + '\n';
        const QByteArray w = job->folder + '/';
        if (::mkdir(job->folder.constData(), 0700) != 0 ||
            !bytesWrite(w + ScriptWorkName, task.script) ||
            !bytesWrite(w + ObjectWorkName, outcome->data.input) ||
            !bytesWrite(w + BatchName, batch) || !bytesWrite(w + ResultWorkName, {})) {
            outcome->problem = "cannot write the work files in " + job->folder + ": " +
                               qt_error_string(errno).toLocal8Bit();
            folderRemove(job->folder);
            outcomes_[std::size_t(index)] = std::move(outcome);
            continue;
        }
        job->outcome = std::move(outcome);
        QProcess& p = job->process;
        job->group.prepare(p, QString::fromLatin1(BatchName), programFolder_);
        p.setWorkingDirectory(QFile::decodeName(job->folder));
        p.setStandardInputFile(QProcess::nullDevice());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardOutputFile(QFile::decodeName(w + "console"));
        Job* raw = job.get();
        connect(&p, &QProcess::finished, this, [this, raw] { jobEnded(raw, false); });
        connect(&p, &QProcess::errorOccurred, this, [this, raw](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                jobEnded(raw, true);
        });
        running_.push_back(std::move(job));
        p.start();
        if (p.state() != QProcess::NotRunning)
            raw->group.attach(p);
    }
    flush();
}

void CasesRun::jobEnded(Job* job, bool notStarted) {
    job->process.disconnect(this);
    CaseOutcome& out = *job->outcome;
    const QByteArray w = job->folder + '/';
    if (notStarted) {
        out.problem = "cannot start /bin/sh: " + job->process.errorString().toLocal8Bit();
    } else {
        out.started = true;
        out.status = job->process.exitStatus() == QProcess::NormalExit
                         ? job->process.exitCode()
                         : 128 + job->process.exitCode();
        job->group.reap();
        Failure failure;
        if (!bytesFileRead(w + ResultWorkName, &out.result, &failure))
            out.problem = "cannot read the result: " + failure.reason.toLocal8Bit();
        out.console = consoleTail(w + "console");
    }
    folderRemove(job->folder);
    outcomes_[std::size_t(job->index)] = std::move(job->outcome);
    // Not while its own signal is being handled: the process object goes once it is over.
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (it->get() == job) {
            if (endedJobs_.empty())
                QTimer::singleShot(0, this, [this] { endedJobs_.clear(); });
            endedJobs_.push_back(std::move(*it));
            running_.erase(it);
            break;
        }
    }
    launch();
}

void CasesRun::flush() {
    while (told_ < qsizetype(outcomes_.size()) && outcomes_[std::size_t(told_)]) {
        emit caseDone(told_, *outcomes_[std::size_t(told_)]);
        outcomes_[std::size_t(told_)].reset();
        ++told_;
    }
    const bool allTold = told_ == qsizetype(outcomes_.size());
    if (!ended_ && running_.empty() && (allTold || stopping_)) {
        ended_ = true;
        folderRemove(folder_);
        folder_.clear();
        emit finished();
    }
}

void CasesRun::stop() {
    if (stopping_)
        return;
    stopping_ = true;
    for (const auto& job : running_)
        job->group.terminate();
    QTimer::singleShot(StopGraceMs, this, [this] {
        for (const auto& job : running_)
            job->group.kill();
    });
    flush();
}

} // namespace ruvex
