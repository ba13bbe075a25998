/*
 * Writes the files a run needs into its work folder, makes some of their texts, and clears away
 * run folders left by dead processes. For a script's run, workInputsWrite puts the inputs in order
 * through workFiles and hands them to workFilesWrite, which stops at the first failure. The owner
 * line ties a folder to a process by id and start time; runFoldersSweep has runOwnerGone judge it
 * before it removes anything that has an owner file.
 */
#include "run/workfolder.h"

#include "core/textfile.h"
#include "run/commandline.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {

QString workPath(const QString& folder, const QString& name) {
    // An empty folder gives the bare name, which is then relative to the current directory.
    return folder.isEmpty() || folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString workPath(const QString& folder, const char* name) {
    return workPath(folder, QString::fromLatin1(name));
}

bool workFilesWrite(const QString& folder, const std::vector<WorkFile>& files, Failure* failure) {
    for (const WorkFile& file : files)
        if (!textFileWrite(workPath(folder, file.name), file.bytes, failure))
            return false;
    return true;
}

bool workBytesWrite(const QByteArray& path, QByteArrayView bytes, mode_t mode) {
    // O_CLOEXEC keeps the descriptor from programs started meanwhile. The mode matters only when
    // the file is created.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // write may take fewer bytes than offered, so the loop goes on from done; empty bytes leave an
    // empty file.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure too, or the loop might never end. The file then
        // stays partly written.
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    // A late write error may be reported only by close.
    return ::close(fd) == 0;
}

QByteArray workBatch(const QString& commandTemplate, QByteArrayView script) {
    return commandLineMake(commandTemplate, script) + '\n';
}

// The result holds views, also of inputs.batch, so inputs must outlive it.
std::vector<WorkFile> workFiles(const WorkInputs& inputs) {
    return {{QString::fromLatin1(ScriptWorkName), inputs.script},
            {QString::fromLatin1(ObjectWorkName), inputs.object},
            {QString::fromLatin1(BatchName), inputs.batch},
            {QString::fromLatin1(ResultWorkName), {}}};
}

bool workInputsWrite(const QString& folder, const WorkInputs& inputs, Failure* failure) {
    return workFilesWrite(folder, workFiles(inputs), failure);
}

QByteArray jobScript(const char* name) {
    QFile file(QStringLiteral(":/ruvex/jobs/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool jobScriptWrite(const char* name, const QString& path, Failure* failure) {
    const QByteArray text = jobScript(name);
    // Tested before the write, so a file already at path is not emptied for a missing script.
    if (text.isEmpty()) {
        failureSet(failure, Failure::Kind::Read,
                   QStringLiteral(":/ruvex/jobs/") + QString::fromLatin1(name),
                   QStringLiteral("not built into the program"));
        return false;
    }
    return textFileWrite(path, text, failure);
}

QByteArray printfArgument(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 8);
    // The NUL escape has all three octal digits after its leading 0, so that a digit following it
    // is not drawn in: NUL and 7 become \00007.
    for (const char c : bytes) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\0')
            out += "\\0000";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

namespace {

// When a process started, from /proc: with its id, which ids are used again, its identity.
QByteArray processStart(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // The name may itself hold blanks and brackets, so the fields are counted from the last ")".
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the start is the 22nd field, the 20th after the name.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The state has index 0 here, which puts the 22nd field at 19.
    return fields.size() > 19 ? fields[19] : QByteArray();
}

} // namespace

QByteArray runOwnerLine() {
    return QByteArray::number(::getpid()) + ' ' + processStart(::getpid()) + '\n';
}

bool runOwnerGone(const QByteArray& line) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    bool ok = false;
    const pid_t pid = pid_t(words.value(0).toLongLong(&ok));
    // A line that cannot be read counts as a living owner, so its folder is kept. For kill, 0 and
    // negative ids would mean process groups.
    if (!ok || pid <= 0)
        return false;
    // Signal 0 only asks whether the process exists; an error other than ESRCH, such as EPERM,
    // does not show that it is gone.
    if (::kill(pid, 0) == -1 && errno == ESRCH)
        return true;
    // Its id taken by another process since.
    return words.size() > 1 && !words[1].isEmpty() && processStart(pid) != words[1];
}

QByteArrayList runFoldersSweep(const QString& prefix,
                               const std::function<void(const QByteArray& folder)>& before) {
    QByteArrayList removed;
    const QDir temp(QDir::tempPath());
    for (const QString& name : temp.entryList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot |
                                                                   QDir::Hidden | QDir::System)) {
        const QByteArray folder = QFile::encodeName(temp.filePath(name));
        struct stat st;
        // lstat does not follow a symbolic link, so a link to a folder is passed over, as is
        // another user's folder.
        if (::lstat(folder.constData(), &st) != 0 || st.st_uid != ::geteuid() ||
            !S_ISDIR(st.st_mode))
            continue;
        QFile owner(workPath(QFile::decodeName(folder), OwnerName));
        if (!owner.open(QIODevice::ReadOnly)) {
            // A younger folder may belong to a run that has yet to write its owner file. rmdir
            // fails on a folder that holds anything, so one with contents stays.
            if (st.st_mtime < ::time(nullptr) - 60 && ::rmdir(folder.constData()) == 0)
                removed << folder;
            continue;
        }
        if (!runOwnerGone(owner.readAll()))
            continue;
        // Must come before the removal, while the files are still there to be read.
        if (before)
            before(folder);
        if (QDir(QFile::decodeName(folder)).removeRecursively())
            removed << folder;
    }
    return removed;
}

} // namespace ruvex
