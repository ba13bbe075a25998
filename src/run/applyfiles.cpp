#include "run/applyfiles.h"

#include "run/chain.h"

#include "run/diagnostics.h"

#include "core/common.h"
#include "core/safewrite.h"
#include "run/applyhosts.h"
#include "run/commandline.h"
#include "run/localjobs.h"
#include "run/processgroup.h"
#include "run/workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ruvex {

namespace {

// A result file onto the output: by the kernel where the output is a file descriptor (a file, a
// pipe, a terminal), the bytes not brought through this process; else read and written.
void resultCopy(const QString& path, QIODevice* out) {
    QFile result(path);
    if (!result.open(QIODevice::ReadOnly))
        return;
    auto* file = qobject_cast<QFile*>(out);
    if (file && file->handle() >= 0 && file->flush()) {
        qint64 left = result.size();
        while (left > 0) {
            const ssize_t n = ::sendfile(file->handle(), result.handle(), nullptr,
                                         std::size_t(std::min<qint64>(left, 1 << 30)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            left -= n;
        }
        if (left == 0)
            return;
        // An output sendfile cannot write to (one opened for appending): on from where it got.
        result.seek(result.size() - left);
    }
    while (!result.atEnd())
        out->write(result.read(1 << 20));
}

// A work file's bytes, mapped rather than read: a result of gigabytes is written out from the
// page cache, not from this process's memory. Read into *read where it cannot be mapped.
QByteArrayView fileBytes(QFile& file, QByteArray* read) {
    const qint64 size = file.size();
    if (size == 0)
        return {};
    if (const uchar* mapped = file.map(0, size))
        return QByteArrayView(reinterpret_cast<const char*>(mapped), size);
    *read = file.readAll();
    return *read;
}

bool writeFile(const QString& path, QByteArrayView bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), bytes.size()) == bytes.size() &&
           f.flush();
}

// The end of the tool's message, enough to say why.
QString consoleOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = f.size();
    constexpr qint64 Tail = 2000;
    if (size > Tail)
        f.seek(size - Tail);
    return QString::fromLocal8Bit(f.readAll()).trimmed();
}

} // namespace

QByteArray shownName(const QByteArray& name) {
    QByteArray out;
    const auto octal = [&out](uchar c) {
        out += '\\';
        out += char('0' + (c >> 6));
        out += char('0' + ((c >> 3) & 7));
        out += char('0' + (c & 7));
    };
    for (qsizetype i = 0; i < name.size();) {
        const uchar c = uchar(name[i]);
        if (c < 0x80) {
            static constexpr char Named[] = "abtnvfr"; // \a (7) to \r (13)
            if (c == ' ' || c == '\\')
                out += '\\' + QByteArray(1, char(c));
            else if (c >= 7 && c <= 13)
                out += '\\' + QByteArray(1, Named[c - 7]);
            else if (c < 0x20 || c == 0x7f)
                octal(c);
            else
                out += char(c);
            ++i;
            continue;
        }
        // A whole, shortest, printable UTF-8 character stays as it is.
        const int length = c >= 0xf0 && c < 0xf5   ? 4
                           : c >= 0xe0             ? 3
                           : c >= 0xc2 && c < 0xe0 ? 2
                                                   : 0;
        char32_t code = length == 4 ? c & 7 : length == 3 ? c & 15 : c & 31;
        bool whole = length > 0 && i + length <= name.size() && c < 0xf5;
        for (int k = 1; whole && k < length; ++k) {
            const uchar next = uchar(name[i + k]);
            whole = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        whole = whole && !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000) &&
                code <= 0x10ffff && !(code >= 0xd800 && code < 0xe000) && QChar::isPrint(code);
        if (whole) {
            out += name.mid(i, length);
            i += length;
        } else {
            octal(c);
            ++i;
        }
    }
    return out;
}

QString applyParallelMissing() {
    return QStringLiteral("ruvex: --apply runs its jobs through GNU parallel, which was not found "
                          "(Debian: apt-get install parallel)");
}

ApplyRun::ApplyRun(ApplyJob job, QIODevice* out, QIODevice* err, bool progress, QObject* parent)
    : QObject(parent), job_(std::move(job)), out_(out), err_(err), progress_(progress),
      done_(std::size_t(job_.files.size()), 0) {}

ApplyRun::~ApplyRun() {
    local_.reset();
    replacing_.clear();
    if (parallel_ && parallel_->state() != QProcess::NotRunning) {
        group_->kill();
        parallel_->waitForFinished(5000);
    }
    workFolderRemove();
}

void ApplyRun::workFolderRemove() {
    if (journal_ >= 0)
        ::close(std::exchange(journal_, -1));
    if (!run_.isEmpty())
        QDir(std::exchange(run_, QString())).removeRecursively();
}

QString ApplyRun::jobFolder(qsizetype index) const {
    return QFile::decodeName(folderOf_.at(std::size_t(index)));
}

QByteArray ApplyRun::sourcePath(qsizetype index) const {
    const QByteArray& file = job_.files[index];
    return job_.baseDir.isEmpty() || file.startsWith('/')
               ? file
               : QFile::encodeName(job_.baseDir) + '/' + file;
}

// On other hosts a job's input goes as in/<n> and its result and console come back beside it.
QString ApplyRun::objectPath(qsizetype index) const {
    return remote() ? run_ + QStringLiteral("/in/") + QString::number(index + 1)
                    : workPath(jobFolder(index), ObjectWorkName);
}

QString ApplyRun::resultPath(qsizetype index) const {
    return remote() ? objectPath(index) + QStringLiteral(".ruvex-out")
                    : workPath(jobFolder(index), ResultWorkName);
}

QString ApplyRun::consolePath(qsizetype index) const {
    return remote() ? objectPath(index) + QStringLiteral(".ruvex-console")
                    : workPath(jobFolder(index), ConsoleName);
}

void ApplyRun::removeJob(qsizetype index) {
    if (remote()) {
        for (const QString& path : {objectPath(index), resultPath(index), consolePath(index)})
            QFile::remove(path);
    } else {
        if (std::size_t(index) >= folderOf_.size() || folderOf_[std::size_t(index)].isEmpty())
            return;
        const QByteArray folder = std::exchange(folderOf_[std::size_t(index)], QByteArray());
        // The copy and the result go; the folder is the next job's unless its tool left
        // something else there (each job's folder holds only its own files, as the panel's).
        ::unlink((folder + '/' + ObjectWorkName).constData());
        ::unlink((folder + '/' + ResultWorkName).constData());
        bool clean = false;
        if (DIR* d = ::opendir(folder.constData())) {
            clean = true;
            while (const dirent* entry = ::readdir(d)) {
                const QByteArray name(entry->d_name);
                if (name == "." || name == "..")
                    continue;
                // Its own files, as it made them: a link in their place is never written through.
                if ((name != ScriptWorkName && name != BatchName && name != ConsoleName) ||
                    entry->d_type != DT_REG)
                    clean = false;
            }
            ::closedir(d);
        }
        if (clean)
            freeFolders_.push_back(folder);
        else
            QDir(QFile::decodeName(folder)).removeRecursively();
    }
}

namespace {

// A folder's entry that this user made and that is what it says it is (no link).
bool isOwn(const QByteArray& path, bool folder) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && st.st_uid == ::geteuid() &&
           (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

// What earlier runs that were killed left: their work folders and the temporaries their journal
// names beside the files they were placing. The paths removed.
QByteArrayList sweepLeftovers() {
    QByteArrayList temporaries;
    const QByteArrayList folders =
        runFoldersSweep(QStringLiteral("ruvex-apply-"), [&temporaries](const QByteArray& folder) {
            QFile journal(QFile::decodeName(folder) + QStringLiteral("/temporaries"));
            if (!journal.open(QIODevice::ReadOnly))
                return;
            for (const QByteArray& path : journal.readAll().split('\0')) {
                const QByteArray base = path.mid(path.lastIndexOf('/') + 1);
                if (base.startsWith('.') && base.size() > 14 &&
                    base.mid(base.size() - 13, 7) == ".ruvex-" && isOwn(path, false) &&
                    ::unlink(path.constData()) == 0)
                    temporaries << path;
            }
        });
    return temporaries + folders;
}

} // namespace

void ApplyRun::start() {
    clock_.start();
    reported_.assign(std::size_t(job_.files.size()), 0);
    lost_.assign(std::size_t(job_.files.size()), 0);
    for (const QByteArray& path : sweepLeftovers())
        err_->write("ruvex: removed what a run that was killed left: " + shownName(path) + '\n');
    QByteArray pattern =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/ruvex-apply-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return startFailed("cannot make a work folder in " + QFile::encodeName(QDir::tempPath()));
    run_ = QFile::decodeName(pattern);
    // The owner first: a folder killed at any later point is the next run's to sweep.
    if (!writeFile(workPath(run_, OwnerName), runOwnerLine()))
        return startFailed("cannot write the work files in " + pattern);
    journal_ = ::open((pattern + "/temporaries").constData(),
                      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (job_.chain.steps.isEmpty()) {
        job_.chain.steps = {{QString(), job_.script, job_.scriptName}};
        job_.templates = {job_.commandTemplate};
    }
    if (!remote())
        return startLocal();
    const QByteArray batch = chainBatchLine(job_.chain, job_.templates);
    QByteArray list;
    {
        if (!prepareRemote(batch))
            return startFailed("cannot write the work files in " + QFile::encodeName(run_));
        for (qsizetype i = 0; i < job_.files.size(); ++i)
            list += "in/" + QByteArray::number(i + 1) + '\0';
        QFile hostsFile(job_.hostsFile);
        noise_ = std::make_unique<HostNoise>(sshLoginsParse(
            hostsFile.open(QIODevice::ReadOnly) ? hostsFile.readAll() : QByteArray()));
        // A job whose host fails runs again on another (jobs/hosts.sh).
        const qsizetype tries = std::max<qsizetype>(2, noise_->logins().size() + 1);
        hostsRun_ = {workPath(run_, HostsRunScript), run_,
                     QFileInfo(job_.hostsFile).absoluteFilePath(), QString::number(tries),
                     job_.jobs > 0 ? QString::number(job_.jobs) : QString()};
    }
    if (!writeFile(run_ + QStringLiteral("/files.list"), list))
        return startFailed("cannot write the work files in " + QFile::encodeName(run_));
    parallel_ = std::make_unique<QProcess>();
    group_ = std::make_unique<ProcessGroup>();
    group_->prepare(*parallel_, hostsRun_.front(), job_.programFolder);
    parallel_->setArguments(hostsRun_);
    // Parallel puts each job in a group of its own: a watcher ends them after a kill of this one.
    group_->watch();
    // The files as given: from the folder the command was given in (this one's, inherited).
    if (!job_.baseDir.isEmpty())
        parallel_->setWorkingDirectory(job_.baseDir);
    parallel_->setStandardInputFile(QProcess::nullDevice());
    connect(parallel_.get(), &QProcess::readyReadStandardOutput, this, &ApplyRun::readLines);
    connect(parallel_.get(), &QProcess::readyReadStandardError, this, [this] {
        // What ssh and rsync say, once a try and file, is told at the end once a host.
        if (noise_)
            noise_->add(parallel_->readAllStandardError());
        else
            err_->write(parallel_->readAllStandardError());
    });
    connect(parallel_.get(), &QProcess::finished, this, &ApplyRun::end);
    parallel_->start();
    if (!parallel_->waitForStarted())
        return startFailed("cannot start /bin/sh");
    group_->attach(*parallel_);
}

namespace {

constexpr char ObjectSentinel = '\x01';
constexpr char ResultSentinel = '\x02';

bool isPlainByte(char c) {
    const uchar u = uchar(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || std::strchr("_-./=:,+%@^", c) != nullptr;
}

// Whether the tool of this command line can write the files it is given (an in-place option),
// or name its input to something that could: then it works on a copy. Only tools known to read.
bool toolOnlyReads(const QByteArrayList& words, QByteArrayView script) {
    const QByteArray tool = words.front().mid(words.front().lastIndexOf('/') + 1);
    const bool sed = tool == "sed";
    const bool awk = tool == "gawk" || tool == "awk" || tool == "mawk";
    if (tool == "grep" || tool == "egrep" || tool == "fgrep")
        return true;
    if (!sed && !awk)
        return false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QByteArray& w = words[i];
        if (w == "--")
            break;
        // -i (sed's in place, gawk's include) alone or in a cluster, --in-place, --include.
        if ((w.startsWith('-') && !w.startsWith("--") && w.contains('i')) || w.startsWith("--i"))
            return false;
    }
    if (!awk)
        return true;
    // A gawk program that names its input (or includes one that might) gets a copy, as in the
    // panel: FILENAME and ARGV name the work file there.
    for (const char* name : {"FILENAME", "ARGV", "inplace", "@include", "@load"}) {
        if (script.contains(name))
            return false;
        for (const QByteArray& w : words)
            if (w.contains(name))
                return false;
    }
    return true;
}

} // namespace

ApplyBatch applyBatchMake(const QString& commandTemplate, QByteArrayView script) {
    const QByteArray panel = commandLineMake(commandTemplate, script);
    const ApplyBatch plain{panel + '\n', false, false, {}};
    const QByteArrayView first = firstScriptLine(script);
    if (first.contains(ObjectSentinel) || first.contains(ResultSentinel))
        return plain;
    QByteArray line = strReplace(commandTemplate.toUtf8(), "scr", workFileArgument(ScriptWorkName));
    line = strReplace(line, "obj", QByteArray(1, ObjectSentinel));
    line = strReplace(line, "res", QByteArray(1, ResultSentinel));
    line = strReplace(line, "com", first);
    {
        QByteArray same = line;
        same.replace(ObjectSentinel, workFileArgument(ObjectWorkName));
        same.replace(ResultSentinel, workFileArgument(ResultWorkName));
        if (same != panel)
            return plain;
    }
    // One command of plain words (quoted or not), nothing the shell would expand or run, the
    // output redirected once, to res, at its end.
    QByteArrayList words;
    qsizetype redirect = -1;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '>') {
            redirect = i;
            const QByteArray rest = line.mid(i + 1).trimmed();
            if (rest != QByteArray(1, ResultSentinel))
                return plain;
            break;
        }
        QByteArray word;
        bool quoted = false;
        while (i < n && line[i] != ' ' && line[i] != '\t') {
            const char d = line[i];
            if (d == '\'' || d == '"') {
                const qsizetype close = line.indexOf(d, i + 1);
                if (close < 0)
                    return plain;
                const QByteArray inner = line.mid(i + 1, close - i - 1);
                if (d == '"' &&
                    (inner.contains('$') || inner.contains('`') || inner.contains('\\')))
                    return plain;
                if (inner.contains(ObjectSentinel) || inner.contains(ResultSentinel))
                    return plain;
                word += inner;
                quoted = true;
                i = close + 1;
            } else if (isPlainByte(d) || d == ObjectSentinel) {
                word += d;
                ++i;
            } else {
                return plain;
            }
        }
        if (word.contains(ObjectSentinel) && (quoted || word.size() != 1))
            return plain;
        words << word;
    }
    if (redirect < 0 || words.isEmpty())
        return plain;
    ApplyBatch batch;
    batch.outputIsStandard = true;
    batch.objectByPath = toolOnlyReads(words, script);
    batch.text = line.left(redirect).trimmed();
    batch.text.replace(ObjectSentinel, batch.objectByPath ? QByteArray("\"$1\"")
                                                          : workFileArgument(ObjectWorkName));
    batch.text += '\n';
    // Its words as the shell would give them, the tool found on the PATH as the shell finds it.
    const QByteArray tool = words.front().mid(words.front().lastIndexOf('/') + 1);
    if (!words.front().contains('=') &&
        QByteArrayList{"sed", "gawk", "awk", "mawk", "grep", "egrep", "fgrep"}.contains(tool)) {
        batch.command = words;
        for (QByteArray& word : batch.command)
            if (!batch.objectByPath && word == QByteArray(1, ObjectSentinel))
                word = ObjectWorkName;
    }
    return batch;
}

namespace {

QString errnoText(int err) {
    return qt_error_string(err);
}

} // namespace

void ApplyRun::startLocal() {
    // A chain's pipeline runs as its batch (sh temp.bat), the object copied for its first step.
    if (job_.chain.steps.size() > 1) {
        // The first step reads the user's file itself where its tool only reads (as a script's
        // would), and the last one writes the job's standard output.
        const bool byPath =
            applyBatchMake(job_.templates.value(0), job_.chain.steps.first().script).objectByPath;
        batch_ =
            ApplyBatch{chainBatchLine(job_.chain, job_.templates,
                                      byPath ? QByteArray("\"$1\"") : QByteArray(), "/dev/stdout"),
                       true,
                       byPath,
                       {}};
    } else {
        batch_ = applyBatchMake(job_.commandTemplate, job_.script);
    }
    width_ = job_.jobs > 0 ? job_.jobs : std::max(1, QThread::idealThreadCount());
    // Each running job holds a few descriptors here (its pidfd, its temporary and folder).
    struct rlimit files;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        width_ = int(std::clamp<qint64>(qint64(files.rlim_cur) / 4 - 16, 1, width_));
    char here[PATH_MAX];
    here_ = ::getcwd(here, sizeof here) ? QByteArray(here) : QByteArray();
    replacing_.resize(std::size_t(job_.files.size()));
    folderOf_.resize(std::size_t(job_.files.size()));
    local_ = std::make_unique<LocalJobs>(job_.programFolder);
    connect(local_.get(), &LocalJobs::ended, this, &ApplyRun::localEnded);
    QTimer::singleShot(0, this, &ApplyRun::fill);
}

void ApplyRun::fill() {
    while (!stopping_ && next_ < job_.files.size() && local_->running() < width_)
        launch(next_++);
    if (local_->running() == 0 && (next_ == job_.files.size() || stopping_) && status_ < 0) {
        status_ = 0;
        end();
    }
}

void ApplyRun::refuse(qsizetype index, const QString& why) {
    reported_[std::size_t(index)] = 1;
    ++finished_;
    fail(index, why);
    removeJob(index);
    flushOut();
    showProgress(false);
    emit progressed(finished_, job_.files.size(), bytes_);
}

void ApplyRun::flushOut() {
    while (job_.output == ApplyJob::Output::Standard && nextOut_ < job_.files.size() &&
           done_[std::size_t(nextOut_)] != 0) {
        if (done_[std::size_t(nextOut_)] == 1)
            resultCopy(resultPath(nextOut_), out_);
        removeJob(nextOut_);
        ++nextOut_;
    }
}

void ApplyRun::launch(qsizetype index) {
    QByteArray folder;
    if (!freeFolders_.empty()) {
        folder = freeFolders_.back();
        freeFolders_.pop_back();
    } else {
        folder = QFile::encodeName(run_) + '/' + QByteArray::number(++folders_);
        if (::mkdir(folder.constData(), 0700) != 0)
            folder.clear();
    }
    folderOf_[std::size_t(index)] = folder;
    const QByteArray w = folder + '/';
    bool written = !folder.isEmpty();
    for (qsizetype k = 0; written && k < job_.chain.steps.size(); ++k)
        written = workBytesWrite(w + QFile::encodeName(chainScriptName(k)),
                                 job_.chain.steps[k].script, 0600);
    if (!written || (batch_.command.isEmpty() && !workBytesWrite(w + BatchName, batch_.text, 0600)))
        return refuse(index, QStringLiteral("cannot write the work files in %1: %2")
                                 .arg(QFile::decodeName(folder), errnoText(errno)));
    QByteArray source = sourcePath(index);
    if (!source.startsWith('/'))
        source = here_ + '/' + source;
    LocalJob job;
    job.folder = folder;
    job.arguments = {"/bin/sh", BatchName};
    job.errorName = ConsoleName;
    if (!batch_.command.isEmpty()) {
        job.arguments = batch_.command;
        for (QByteArray& word : job.arguments)
            if (word == QByteArray(1, ObjectSentinel))
                word = source;
    } else if (batch_.objectByPath) {
        job.arguments << source;
    }
    if (!batch_.objectByPath) {
        // A copy the template may write to, by the kernel.
        const int from = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        const int to = from < 0 ? -1
                                : ::open((w + ObjectWorkName).constData(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const int err = from < 0 ? errno : to < 0 ? errno : fileContentCopy(from, to);
        if (from >= 0)
            ::close(from);
        if (to >= 0)
            ::close(to);
        if (err != 0)
            return refuse(index, QStringLiteral("cannot be read: ") + errnoText(err));
    }
    if (!batch_.outputIsStandard) {
        // The template writes res itself; what the tool prints beside it is its message.
        if (!workBytesWrite(w + ResultWorkName, {}, 0600))
            return refuse(index, QStringLiteral("cannot write the work files in %1: %2")
                                     .arg(QFile::decodeName(folder), errnoText(errno)));
        job.outputName = ConsoleName;
    } else {
        job.outputName = ResultWorkName;
    }
    if (job_.output != ApplyJob::Output::Standard) {
        // The tool's output written where it stays: a temporary beside the target, renamed over
        // it once the tool has ended well.
        auto to = std::make_unique<FileReplacement>();
        Failure failure;
        const TemporaryNote note = [this](const QByteArray& path) { noteTemporary(path); };
        if (job_.output == ApplyJob::Output::Folder) {
            QString refused;
            if (target(index, &refused).isEmpty())
                return refuse(index, refused);
            QByteArray link;
            if (!to->openBeneath(job_.outputDir, job_.files[index], note, &failure, &link))
                return refuse(index,
                              link.isEmpty()
                                  ? failure.reason
                                  : QStringLiteral("not written: %1 is a symbolic link, which a "
                                                   "file in %2 is never written through")
                                        .arg(QString::fromUtf8(shownName(link)),
                                             QString::fromUtf8(shownName(job_.outputDir))));
        } else {
            switch (to->openInPlace(sourcePath(index), note, &failure)) {
            case FileReplacement::Opened::Failed:
                return refuse(index, failure.reason);
            case FileReplacement::Opened::Rewrite:
                to.reset(); // placed from the result file by a rewrite in place
                break;
            case FileReplacement::Opened::Ready:
                break;
            }
        }
        if (to && batch_.outputIsStandard) {
            job.output = to->fd();
            job.outputName.clear();
        }
        replacing_[std::size_t(index)] = std::move(to);
    }
    if (!local_->start(index, job)) {
        const int err = errno;
        replacing_[std::size_t(index)].reset();
        return refuse(index, QStringLiteral("cannot start %1: %2")
                                 .arg(QFile::decodeName(job.arguments.front()), errnoText(err)));
    }
}

void ApplyRun::localEnded(qsizetype index, int status) {
    if (stopping_ && status != 0) {
        // Ended by the stop: named at the end as not done, its temporary gone.
        replacing_[std::size_t(index)].reset();
        removeJob(index);
    } else {
        QByteArray how = QByteArray::number(status);
        // A chain's batch leaves its failing step's number; that step's messages are the job's.
        QFile failed(workPath(jobFolder(index), ChainFailedName));
        bool stepOk = false;
        const qsizetype step =
            status != 0 && job_.chain.steps.size() > 1 && failed.open(QIODevice::ReadOnly)
                ? failed.readAll().trimmed().toLongLong(&stepOk)
                : 0;
        if (stepOk && step >= 1 && step <= job_.chain.steps.size()) {
            const QString console = consolePath(index);
            QFile::remove(console);
            QFile::copy(workPath(jobFolder(index), chainErrorName(step - 1)), console);
            how += ' ' + QByteArray::number(step);
        }
        jobDone(index, how);
        replacing_[std::size_t(index)].reset();
    }
    fill();
}

void ApplyRun::place(qsizetype index) {
    FileReplacement* to = remote() ? nullptr : replacing_[std::size_t(index)].get();
    if (!to)
        return placeBytes(index);
    Failure failure;
    QByteArray backup;
    // The original kept first, as the tool read it.
    if (job_.output == ApplyJob::Output::InPlace && !job_.suffix.isEmpty()) {
        const TemporaryNote note = [this](const QByteArray& path) { noteTemporary(path); };
        if (!to->keepOriginal(QFile::encodeName(job_.suffix), note, &failure, &backup))
            return fail(index, failure.reason);
    }
    const auto failed = [&](const QString& why) {
        fail(index, backup.isEmpty() ? why
                                     : QStringLiteral("%1 (the original is kept as %2)")
                                           .arg(why, QString::fromUtf8(shownName(backup))));
    };
    if (!batch_.outputIsStandard) {
        QFile result(resultPath(index));
        if (!result.open(QIODevice::ReadOnly))
            return failed(result.errorString());
        if (!to->fillFrom(result.handle(), &failure))
            return failed(failure.reason);
    }
    // The old content's blocks freed beside the run, not in its way.
    const auto discard = [](int folder, const QByteArray& name) {
        QThreadPool::globalInstance()->start([folder, name] {
            ::unlinkat(folder, name.constData(), 0);
            ::close(folder);
        });
    };
    const TemporaryNote note = [this](const QByteArray& path) { noteTemporary(path); };
    if (!to->commit(&failure, note, discard))
        return failed(failure.reason);
    removeJob(index);
}

void ApplyRun::startFailed(const QByteArray& why) {
    err_->write("ruvex: " + why + '\n');
    status_ = ApplySomeFailed;
    QTimer::singleShot(0, this, [this] { emit finished(status_); });
}

bool ApplyRun::prepareRemote(const QByteArray& batch) {
    if (!QDir().mkpath(run_ + QStringLiteral("/in")))
        return false;
    // Each input as in/<n>: a link where it can be (the job works on the host's copy), else a
    // copy. One that cannot be read fails in its job, as it would here.
    for (qsizetype i = 0; i < job_.files.size(); ++i) {
        const QByteArray from = sourcePath(i);
        const QByteArray to = QFile::encodeName(objectPath(i));
        if (::link(from.constData(), to.constData()) != 0)
            QFile::copy(QFile::decodeName(from), QFile::decodeName(to));
    }
    // The job (jobs/rjob.sh) is given the scripts and the batch line in its environment, from
    // these (jobs/hosts.sh): a chain's later steps' scripts as script2.b and on.
    for (qsizetype k = 1; k < job_.chain.steps.size(); ++k)
        if (!writeFile(run_ + QStringLiteral("/script%1.b").arg(k + 1),
                       printfArgument(job_.chain.steps[k].script)))
            return false;
    return writeFile(workPath(run_, RemoteScriptArgumentName),
                     printfArgument(job_.chain.steps.first().script)) &&
           writeFile(workPath(run_, RemoteBatchArgumentName), printfArgument(batch)) &&
           jobScriptWrite(HostsRunScript, workPath(run_, HostsRunScript)) &&
           jobScriptWrite(RemoteJobScript, workPath(run_, RemoteJobScript));
}

void ApplyRun::stop() {
    if (local_ && !stopping_) {
        stopping_ = true;
        local_->terminate();
        QTimer::singleShot(2000, this, [this] {
            if (local_)
                local_->kill();
        });
        fill();
        return;
    }
    if (stopping_ || !parallel_ || parallel_->state() == QProcess::NotRunning)
        return;
    stopping_ = true;
    group_->terminate();
    QTimer::singleShot(2000, this, [this] {
        if (parallel_ && parallel_->state() != QProcess::NotRunning)
            group_->kill();
    });
}

void ApplyRun::readLines() {
    pending_ += parallel_->readAllStandardOutput();
    qsizetype at = 0;
    for (qsizetype end; (end = pending_.indexOf('\n', at)) >= 0; at = end + 1) {
        const QByteArray line = pending_.mid(at, end - at);
        const qsizetype space = line.indexOf(' ');
        bool ok = false;
        const qsizetype number = line.left(space).toLongLong(&ok);
        if (ok && number >= 1 && number <= job_.files.size())
            jobDone(number - 1, line.mid(space + 1));
    }
    pending_.remove(0, at);
}

void ApplyRun::jobDone(qsizetype index, const QByteArray& how) {
    if (reported_[std::size_t(index)])
        return;
    reported_[std::size_t(index)] = 1;
    ++finished_;
    struct stat st;
    if (::stat(sourcePath(index).constData(), &st) == 0)
        bytes_ += st.st_size;
    if (how == "0" && remote() && !QFileInfo::exists(resultPath(index))) {
        // The tool ended well there, but the result did not come back: named at the end with
        // its host, from the joblog.
        lost_[std::size_t(index)] = 1;
    } else if (how == "0") {
        if (job_.output == ApplyJob::Output::Standard)
            done_[std::size_t(index)] = 1;
        else
            place(index);
    } else {
        // The tool names its work files; the user knows the script and the file by theirs.
        // A chain's job says "<status> <step>": the step's own messages are in its console.
        const QList<QByteArray> words = how.split(' ');
        bool stepOk = false;
        const qsizetype step = words.size() == 2 ? words[1].toLongLong(&stepOk) - 1 : -1;
        const bool stepKnown = stepOk && step >= 0 && step < job_.chain.steps.size();
        const QByteArray status = words.first();
        const QString shown = QString::fromUtf8(shownName(job_.files[index]));
        QString console = consoleOf(consolePath(index));
        // The tool names its work files; the user knows the script and the file by theirs.
        for (qsizetype k = 1; k < job_.chain.steps.size(); ++k) {
            const QString& file = job_.chain.steps[k].scriptFile;
            if (!file.isEmpty())
                console.replace(chainScriptName(k), QFileInfo(file).fileName());
        }
        const QString& first = job_.chain.steps.first().scriptFile;
        console = workNamesShown(console,
                                 job_.chain.steps.size() == 1 && !job_.scriptName.isEmpty()
                                     ? job_.scriptName
                                 : first.isEmpty() ? QString::fromLatin1(ScriptWorkName)
                                                   : QFileInfo(first).fileName(),
                                 shown);
        // A tool given the file itself names it by the path it was given.
        if (!remote() && batch_.objectByPath) {
            const QByteArray source = sourcePath(index);
            console.replace(
                QFile::decodeName(source.startsWith('/') ? source : here_ + '/' + source), shown);
        }
        QString why = !console.isEmpty() ? console
                      : status == "read"
                          ? QStringLiteral("cannot be read")
                          : QStringLiteral("exit status %1").arg(QString::fromLatin1(status));
        if (stepKnown) {
            if (!console.isEmpty())
                why += QStringLiteral(" (exit status %1)").arg(QString::fromLatin1(status));
            why = job_.stepWords ? job_.stepWords(step, why)
                                 : QStringLiteral("step %1: %2").arg(step + 1).arg(why);
        }
        fail(index, why);
    }
    // The results on standard output in the files' order, each as soon as those before it are.
    while (nextOut_ < job_.files.size() && done_[std::size_t(nextOut_)] != 0) {
        if (done_[std::size_t(nextOut_)] == 1)
            resultCopy(resultPath(nextOut_), out_);
        removeJob(nextOut_);
        ++nextOut_;
    }
    showProgress(false);
    emit progressed(finished_, job_.files.size(), bytes_);
}

QByteArray ApplyRun::target(qsizetype index, QString* refused) const {
    const QByteArray& file = job_.files[index];
    if (job_.output == ApplyJob::Output::InPlace)
        return sourcePath(index);
    // DIR/<file as given>: a name that climbs out of DIR is refused.
    if (file.split('/').contains("..")) {
        *refused = QStringLiteral("a name with \"..\" would be written outside %1")
                       .arg(QString::fromUtf8(shownName(job_.outputDir)));
        return {};
    }
    return job_.outputDir + '/' + file;
}

void ApplyRun::noteTemporary(const QByteArray& path) const {
    if (journal_ < 0)
        return;
    // Whole: the sweep is another run, in another folder.
    QByteArray entry = path + '\0';
    if (!path.startsWith('/')) {
        if (entry.startsWith("./"))
            entry.remove(0, 2);
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here))
            return;
        entry.prepend(QByteArray(here) + '/');
    }
    // One write: O_APPEND keeps it whole, and a kill after it cannot take it back.
    while (::write(journal_, entry.constData(), std::size_t(entry.size())) < 0 && errno == EINTR) {
    }
}

void ApplyRun::placeBytes(qsizetype index) {
    QString refused;
    const QByteArray to = target(index, &refused);
    if (to.isEmpty()) {
        fail(index, refused);
        return;
    }
    QFile result(resultPath(index));
    if (!result.open(QIODevice::ReadOnly)) {
        fail(index, result.errorString());
        return;
    }
    QByteArray read;
    const QByteArrayView bytes = fileBytes(result, &read);
    Failure failure;
    const TemporaryNote note = [this](const QByteArray& path) { noteTemporary(path); };
    if (job_.output == ApplyJob::Output::Folder) {
        // Never through a link that stands in DIR: it could lead anywhere.
        QByteArray link;
        if (!fileWriteBeneath(job_.outputDir, job_.files[index], bytes, &failure, &link, note)) {
            fail(index, link.isEmpty()
                            ? failure.reason
                            : QStringLiteral("not written: %1 is a symbolic link, which a file "
                                             "in %2 is never written through")
                                  .arg(QString::fromUtf8(shownName(link)),
                                       QString::fromUtf8(shownName(job_.outputDir))));
            return;
        }
        removeJob(index);
        return;
    }
    QByteArray backup;
    if (job_.output == ApplyJob::Output::InPlace && !job_.suffix.isEmpty()) {
        // The original beside it, as the tool read it, before the file is replaced.
        backup = to + QFile::encodeName(job_.suffix);
        // The copy the tool read, or the file itself where it read that.
        QFile original;
        bool opened = false;
        if (remote() || !batch_.objectByPath) {
            original.setFileName(objectPath(index));
            opened = original.open(QIODevice::ReadOnly);
        } else {
            const int fd = ::open(sourcePath(index).constData(), O_RDONLY | O_CLOEXEC);
            opened =
                fd >= 0 && original.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        }
        QByteArray originalRead;
        if (!opened ||
            !backupWriteSafe(backup, to, fileBytes(original, &originalRead), &failure, note)) {
            fail(index, failure ? failure.reason : original.errorString());
            return;
        }
    }
    if (!fileWriteSafe(to, bytes, &failure, Durability::OnDisk, note)) {
        fail(index, backup.isEmpty()
                        ? failure.reason
                        : QStringLiteral("%1 (the original is kept as %2)")
                              .arg(failure.reason, QString::fromUtf8(shownName(backup))));
        return;
    }
    removeJob(index);
}

void ApplyRun::fail(qsizetype index, const QString& why) {
    failed_ = true;
    emit fileFailed(QFile::decodeName(job_.files[index]), why);
    done_[std::size_t(index)] = 2;
    if (progress_)
        err_->write("\r\033[K");
    err_->write("ruvex: " + shownName(job_.files[index]) + ": " + why.toLocal8Bit() + '\n');
    if (job_.output != ApplyJob::Output::Standard)
        removeJob(index);
    shownAt_ = -1000; // the progress line again at once
}

void ApplyRun::showProgress(bool last) {
    if (!progress_)
        return;
    const qint64 now = clock_.elapsed();
    if (!last && now - shownAt_ < 100)
        return;
    shownAt_ = now;
    const double seconds = std::max<qint64>(now, 1) / 1000.0;
    const double rate = bytes_ / seconds;
    const qsizetype total = job_.files.size();
    const double eta = finished_ ? seconds * double(total - finished_) / double(finished_) : 0;
    char line[160];
    std::snprintf(line, sizeof line, "\r\033[K%lld/%lld files, %.1f MB, %.1f MB/s, ETA %d:%02d",
                  static_cast<long long>(finished_), static_cast<long long>(total),
                  bytes_ / 1048576.0, rate / 1048576.0, int(eta) / 60, int(eta) % 60);
    err_->write(line);
    if (last)
        err_->write("\n");
}

void ApplyRun::end() {
    if (parallel_) {
        readLines();
        group_->reap();
        const int code =
            parallel_->exitStatus() == QProcess::NormalExit ? parallel_->exitCode() : -1;
        if (finished_ == 0 && code == 127 && !stopping_)
            err_->write(applyParallelMissing().toLocal8Bit() + '\n');
    }
    // The old contents set aside are gone before the end is told.
    QThreadPool::globalInstance()->waitForDone();
    showProgress(true);
    const bool all = finished_ == job_.files.size();
    nameNotDone();
    status_ = failed_ || stopping_ || !all || notRun_ > 0 ? ApplySomeFailed : ApplyAllDone;
    // Gone when the end is told: whoever holds the run may keep it long after.
    workFolderRemove();
    emit finished(status_);
}

QString ApplyRun::words(const ApplyFault& fault) const {
    if (job_.faultWords)
        return job_.faultWords(fault);
    const QString hosts = fault.hosts.join(QStringLiteral(", "));
    switch (fault.kind) {
    case ApplyFault::Kind::HostUnreachable:
        return QStringLiteral("host unreachable: ") + hosts;
    case ApplyFault::Kind::ResultLost:
        return QStringLiteral("result lost: ") + hosts;
    case ApplyFault::Kind::Stopped:
        return QStringLiteral("stopped");
    case ApplyFault::Kind::NotRun:
        break;
    }
    return QStringLiteral("not run");
}

void ApplyRun::tellHosts(const std::vector<ApplyFault>& faults) {
    // One line a host that failed: left out at the start, lost in the middle, or gave no result.
    QStringList told;
    const auto tell = [&](ApplyFault::Kind kind, const QString& host) {
        if (host.isEmpty() || told.contains(host))
            return;
        told.append(host);
        if (progress_)
            err_->write("\r\033[K");
        const QString line = words({kind, {host}, noise_->firstLine(host)});
        err_->write("ruvex: " + line.toLocal8Bit() + '\n');
    };
    for (const QString& host : noise_->removed())
        tell(ApplyFault::Kind::HostUnreachable, host);
    for (const ApplyFault& fault : faults)
        if (fault.hosts.size() == 1)
            tell(fault.kind, fault.hosts.front());
    if (!told.isEmpty() || stopping_ || faults.empty())
        return;
    // Files not done, and nothing named a host: what parallel or the hosts said, a few lines.
    for (const QString& line : noise_->errors() + noise_->unnamed())
        err_->write(line.toLocal8Bit() + '\n');
}

void ApplyRun::nameNotDone() {
    const qsizetype total = job_.files.size();
    // Each job's last host, and whether it failed there (ssh or rsync, not the tool).
    std::vector<QString> jobHost(static_cast<std::size_t>(total));
    std::vector<char> hostFailed(std::size_t(total), 0);
    QStringList removed;
    bool noneLeft = false;
    if (noise_) {
        noise_->finish();
        QFile log(run_ + QStringLiteral("/joblog"));
        const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        for (const JobLogEntry& entry : jobLogParse(text)) {
            if (entry.seq < 1 || entry.seq > total)
                continue;
            QString host = sshLoginsParse(entry.login.toLocal8Bit()).value(0).host;
            for (const SshLogin& login : noise_->logins())
                if (login.login == entry.login)
                    host = login.host;
            jobHost[std::size_t(entry.seq - 1)] = host;
            hostFailed[std::size_t(entry.seq - 1)] = entry.exit != 0 || entry.signal != 0;
        }
        removed = noise_->removed();
        noneLeft = !removed.isEmpty() && removed.size() == noise_->logins().size();
    }
    const auto hostOf = [&](std::size_t at) {
        return jobHost[at].isEmpty() ? QStringList() : QStringList{jobHost[at]};
    };
    std::vector<ApplyFault> faults;
    std::vector<qsizetype> notDone;
    for (qsizetype i = 0; i < total; ++i) {
        const std::size_t at = std::size_t(i);
        if (reported_[at] && !lost_[at])
            continue;
        ApplyFault fault;
        if (lost_[at])
            fault = {ApplyFault::Kind::ResultLost, hostOf(at), {}};
        else if (stopping_)
            fault.kind = ApplyFault::Kind::Stopped;
        else if (hostFailed[at] && !jobHost[at].isEmpty())
            fault = {ApplyFault::Kind::HostUnreachable, hostOf(at), {}};
        else if (noneLeft)
            fault = {ApplyFault::Kind::HostUnreachable, removed, {}};
        faults.push_back(fault);
        notDone.push_back(i);
    }
    if (noise_)
        tellHosts(faults);
    for (std::size_t k = 0; k < notDone.size(); ++k) {
        ++notRun_;
        fail(notDone[k], words(faults[k]));
    }
    // The results after a file not done, in order.
    while (job_.output == ApplyJob::Output::Standard && nextOut_ < total &&
           done_[std::size_t(nextOut_)] != 0) {
        if (done_[std::size_t(nextOut_)] == 1)
            resultCopy(resultPath(nextOut_), out_);
        removeJob(nextOut_);
        ++nextOut_;
    }
}

ApplyCounts ApplyRun::counts() const {
    ApplyCounts counts;
    counts.total = job_.files.size();
    const qsizetype failures = qsizetype(std::count(done_.begin(), done_.end(), char(2)));
    counts.notRun = notRun_;
    counts.failed = failures - notRun_;
    counts.done = counts.total - failures;
    return counts;
}

} // namespace ruvex
