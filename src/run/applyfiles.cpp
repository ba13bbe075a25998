#include "run/applyfiles.h"

#include "run/chain.h"

#include "run/diagnostics.h"

#include "core/common.h"
#include "core/safewrite.h"
#include "run/applyhosts.h"
#include "run/commandline.h"
#include "run/processgroup.h"
#include "run/shellexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {

namespace {

// A word for sh: single-quoted, a quote inside closed, escaped and opened again.
QByteArray shellWord(const QString& text) {
    QByteArray out = text.toLocal8Bit();
    out.replace('\'', "'\\''");
    return '\'' + out + '\'';
}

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
    if (parallel_ && parallel_->state() != QProcess::NotRunning) {
        group_->kill();
        parallel_->waitForFinished(5000);
    }
    if (journal_ >= 0)
        ::close(journal_);
    if (!run_.isEmpty())
        QDir(run_).removeRecursively();
}

QString ApplyRun::jobFolder(qsizetype index) const {
    return run_ + u'/' + QString::number(index + 1);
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
                    : jobFolder(index) + QStringLiteral("/Object.$$$");
}

QString ApplyRun::resultPath(qsizetype index) const {
    return remote() ? objectPath(index) + QStringLiteral(".ruvex-out")
                    : jobFolder(index) + QStringLiteral("/Result.$$$");
}

QString ApplyRun::consolePath(qsizetype index) const {
    return remote() ? objectPath(index) + QStringLiteral(".ruvex-console")
                    : jobFolder(index) + QStringLiteral("/console");
}

void ApplyRun::removeJob(qsizetype index) const {
    if (remote()) {
        for (const QString& path : {objectPath(index), resultPath(index), consolePath(index)})
            QFile::remove(path);
    } else {
        QDir(jobFolder(index)).removeRecursively();
    }
}

namespace {

// The lines of a sshlogin file whose sshlogin answered (parallel --nonall --tag echo up: the
// sshlogin as parallel writes it, a tab, "up"), compared with the "N/" and blanks taken off.
constexpr char hostsUp[] = R"(awk -F'\t' '
function login(l) { gsub(/[ \t]+/, " ", l); sub(/^ /, "", l); sub(/ $/, "", l)
    sub(/^[0-9]+\//, "", l); return l }
NR == FNR { if ($2 == "up") up[login($1)]; next }
!/^[ \t]*#/ && (login($0) in up)')";

// When a process started, from /proc: with its id, which ids are used again, its identity.
QByteArray processStart(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the start is the 22nd field, the 20th after the name.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// The owner file's line: this process, by its id and its start.
QByteArray ownerLine() {
    return QByteArray::number(::getpid()) + ' ' + processStart(::getpid()) + '\n';
}

bool ownerGone(const QByteArray& line) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    bool ok = false;
    const pid_t pid = pid_t(words.value(0).toLongLong(&ok));
    if (!ok || pid <= 0)
        return false;
    if (::kill(pid, 0) == -1 && errno == ESRCH)
        return true;
    // Its id taken by another process since.
    return words.size() > 1 && !words[1].isEmpty() && processStart(pid) != words[1];
}

// A folder's entry that this user made and that is what it says it is (no link).
bool isOwn(const QByteArray& path, bool folder) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && st.st_uid == ::geteuid() &&
           (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

// What earlier runs that were killed left: their work folders, whose owner is gone (and a folder
// that a kill left with nothing in it, not even its owner, once it is a minute old), and the
// temporaries their journal names beside the files they were placing. The paths removed.
QByteArrayList sweepLeftovers() {
    QByteArrayList removed;
    const QDir temp(QDir::tempPath());
    for (const QString& name :
         temp.entryList({QStringLiteral("ruvex-apply-*")},
                        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QByteArray folder = QFile::encodeName(temp.filePath(name));
        if (!isOwn(folder, true))
            continue;
        QFile owner(QFile::decodeName(folder) + QStringLiteral("/owner"));
        if (!owner.open(QIODevice::ReadOnly)) {
            struct stat st;
            if (::stat(folder.constData(), &st) == 0 && st.st_mtime < ::time(nullptr) - 60 &&
                ::rmdir(folder.constData()) == 0)
                removed << folder;
            continue;
        }
        if (!ownerGone(owner.readAll()))
            continue;
        QFile journal(QFile::decodeName(folder) + QStringLiteral("/temporaries"));
        if (journal.open(QIODevice::ReadOnly)) {
            for (const QByteArray& path : journal.readAll().split('\0')) {
                const QByteArray base = path.mid(path.lastIndexOf('/') + 1);
                if (base.startsWith('.') && base.size() > 14 &&
                    base.mid(base.size() - 13, 7) == ".ruvex-" && isOwn(path, false) &&
                    ::unlink(path.constData()) == 0)
                    removed << path;
            }
        }
        if (QDir(QFile::decodeName(folder)).removeRecursively())
            removed << folder;
    }
    return removed;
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
    if (!writeFile(run_ + QStringLiteral("/owner"), ownerLine()))
        return startFailed("cannot write the work files in " + pattern);
    journal_ = ::open((pattern + "/temporaries").constData(),
                      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const QByteArray folder = shellWord(run_);
    if (job_.chain.steps.isEmpty()) {
        job_.chain.steps = {{QString(), job_.script, job_.scriptName}};
        job_.templates = {job_.commandTemplate};
    }
    const qsizetype steps = job_.chain.steps.size();
    const QByteArray batch = chainBatchLine(job_.chain, job_.templates);
    // A chain's job tells its failing step after its status, and keeps that step's messages.
    const QByteArray failedStep = steps > 1 ? chainJobStepText() : QByteArray();
    QByteArray scriptCopies;
    for (qsizetype k = 0; k < steps; ++k)
        scriptCopies += folder + '/' + chainScriptName(k).toLatin1().replace("$", "\\$") + ' ';
    QByteArray parallel = "exec parallel --will-cite -q -0 -a " + folder + "/files.list";
    if (job_.jobs > 0)
        parallel += " --jobs " + QByteArray::number(job_.jobs);
    QByteArray list;
    if (remote()) {
        if (!prepareRemote(batch, failedStep))
            return startFailed("cannot write the work files in " + QFile::encodeName(run_));
        for (qsizetype i = 0; i < job_.files.size(); ++i)
            list += "in/" + QByteArray::number(i + 1) + '\0';
        QFile hostsFile(job_.hostsFile);
        noise_ = std::make_unique<HostNoise>(sshLoginsParse(
            hostsFile.open(QIODevice::ReadOnly) ? hostsFile.readAll() : QByteArray()));
        // Hosts that do not answer are left out at the start (--filter-hosts, in a run of its
        // own: beside -q or --workdir ... parallel takes its own host check's output for a bug);
        // a job whose host fails (ssh or rsync, not its tool: the job says how its tool ended)
        // runs again on another, and the joblog tells each job's last host and how it ended.
        const qsizetype tries = std::max<qsizetype>(2, noise_->logins().size() + 1);
        const QByteArray hosts = shellWord(QFileInfo(job_.hostsFile).absoluteFilePath());
        parallel = "cd " + folder + " || exit 1\n" +
                   "command -v parallel >/dev/null || exit 127\n"
                   "parallel --will-cite --filter-hosts --sshloginfile " +
                   hosts + " --nonall --tag echo up >up || :\n" + hostsUp + " up " + hosts +
                   " >hosts.up\n"
                   "[ -s hosts.up ] || exit 3\n" +
                   parallel + " --retries " + QByteArray::number(tries) +
                   " --joblog joblog --sshloginfile hosts.up"
                   // On the hosts: the job's input sent, its result and console brought back,
                   // nothing left there; each job in a folder of its own on its host.
                   " --workdir ... --transferfile '{}' --return '{}.ruvex-out'"
                   " --return '{}.ruvex-console' --cleanup sh -c \"$(cat rjob.sh)\" sh '{#}' "
                   "'{}'\n";
    } else {
        for (const QByteArray& file : std::as_const(job_.files))
            list += file + '\0';
        // Each job in a work folder of its own, as the panel's: Script.$$$, Object.$$$ (the
        // file's bytes), temp.bat, Result.$$$. It says on one line which job it was and how its
        // tool ended; placing the result is this program's, so that each file is written whole
        // or not at all.
        const bool keepsOriginal =
            job_.output == ApplyJob::Output::InPlace && !job_.suffix.isEmpty();
        const QByteArray job =
            "w=" + folder + "/$1\n" + "mkdir \"$w\" && cp " + scriptCopies + folder +
            "/temp.bat \"$w/\" || exit 1\n"
            // A copy, never a link: a template that writes obj must not reach the user's file.
            "if ! { cp -- \"$2\" \"$w/Object.\\$\\$\\$\" 2>/dev/null ||\n"
            "    cat -- \"$2\" >\"$w/Object.\\$\\$\\$\"; } 2>\"$w/console\"; then\n"
            "    echo \"$1 read\"; exit 0\nfi\n"
            "chmod u+rw \"$w/Object.\\$\\$\\$\"\n"
            ": >\"$w/Result.\\$\\$\\$\"\n"
            "(cd \"$w\" && exec sh temp.bat) </dev/null >>\"$w/console\" 2>&1\n"
            "s=$?\n" +
            failedStep +
            // The copy goes with its job, on the job's core, unless it is the original to keep.
            (keepsOriginal ? QByteArray() : QByteArray("rm -f \"$w/Object.\\$\\$\\$\"\n")) +
            "echo \"$1 $s\"\n";
        parallel += " sh " + folder + "/job.sh '{#}' '{}'\n";
        for (qsizetype k = 0; k < steps; ++k)
            if (!writeFile(run_ + u'/' + chainScriptName(k), job_.chain.steps[k].script))
                return startFailed("cannot write the work files in " + QFile::encodeName(run_));
        if (!writeFile(run_ + QStringLiteral("/temp.bat"), batch) ||
            !writeFile(run_ + QStringLiteral("/job.sh"), job))
            return startFailed("cannot write the work files in " + QFile::encodeName(run_));
    }
    if (!writeFile(run_ + QStringLiteral("/files.list"), list) ||
        !writeFile(run_ + QStringLiteral("/apply.sh"), parallel))
        return startFailed("cannot write the work files in " + QFile::encodeName(run_));
    parallel_ = std::make_unique<QProcess>();
    group_ = std::make_unique<ProcessGroup>();
    group_->prepare(*parallel_, run_ + QStringLiteral("/apply.sh"), job_.programFolder);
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

void ApplyRun::startFailed(const QByteArray& why) {
    err_->write("ruvex: " + why + '\n');
    status_ = ApplySomeFailed;
    QTimer::singleShot(0, this, [this] { emit finished(status_); });
}

bool ApplyRun::prepareRemote(const QByteArray& batch, const QByteArray& failedStep) {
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
    QByteArray scripts;
    for (qsizetype k = 0; k < job_.chain.steps.size(); ++k)
        scripts +=
            shellWriteExactly(job_.chain.steps[k].script,
                              "\"$w/" + chainScriptName(k).toLatin1().replace("$", "\\$") + '"');
    const QByteArray job =
        "n=$1; f=$2\n"
        "w=$(mktemp -d \"${TMPDIR:-/tmp}/ruvex-job.XXXXXX\") || { echo \"$n 1\"; exit 0; }\n" +
        scripts + shellWriteExactly(batch, "\"$w/temp.bat\"") +
        "if cp -- \"$f\" \"$w/Object.\\$\\$\\$\" 2>\"$w/console\"; then\n"
        "    : >\"$w/Result.\\$\\$\\$\"\n"
        "    (cd \"$w\" && exec sh temp.bat) </dev/null >>\"$w/console\" 2>&1\n"
        "    s=$?\n" +
        failedStep +
        "else\n"
        "    s=read\n"
        "fi\n"
        "cp \"$w/Result.\\$\\$\\$\" \"$f.ruvex-out\" 2>/dev/null || : >\"$f.ruvex-out\"\n"
        "cp \"$w/console\" \"$f.ruvex-console\"\n"
        "rm -rf \"$w\"\n"
        "echo \"$n $s\"\n";
    return writeFile(run_ + QStringLiteral("/rjob.sh"), job);
}

void ApplyRun::stop() {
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
                                 QString::fromUtf8(shownName(job_.files[index])));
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

void ApplyRun::place(qsizetype index) {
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
        QFile original(objectPath(index));
        QByteArray originalRead;
        if (!original.open(QIODevice::ReadOnly) ||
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
    readLines();
    group_->reap();
    const int code = parallel_->exitStatus() == QProcess::NormalExit ? parallel_->exitCode() : -1;
    if (finished_ == 0 && code == 127 && !stopping_)
        err_->write(applyParallelMissing().toLocal8Bit() + '\n');
    showProgress(true);
    const bool all = finished_ == job_.files.size();
    nameNotDone();
    status_ = failed_ || stopping_ || !all || notRun_ > 0 ? ApplySomeFailed : ApplyAllDone;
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
