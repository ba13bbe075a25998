#include "core/safewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

namespace ruvex {

namespace {

// The names safe writes give: ".<name>.ruvex-XXXXXX" and ".<name>.ruvex-backup-XXXXXX" (mkstemp).
const QString TemporaryTail = QStringLiteral(R"(\.ruvex-[A-Za-z0-9]{6})");
const QString BackupTail = QStringLiteral(R"(\.ruvex-backup-[A-Za-z0-9]{6})");

QStringList matching(const QDir& folder, const QRegularExpression& name) {
    QStringList found;
    for (const QString& entry :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (name.match(entry).hasMatch())
            found << folder.filePath(entry);
    return found;
}

} // namespace

WriteLeftovers writeLeftoversOf(const QString& path) {
    WriteLeftovers out;
    if (path.isEmpty())
        return out;
    const QFileInfo file(
        QFileInfo(path).canonicalFilePath().isEmpty() ? path : QFileInfo(path).canonicalFilePath());
    const QDir folder = file.dir();
    const QString base = QRegularExpression::escape(file.fileName());
    out.temporaries =
        matching(folder, QRegularExpression(QStringLiteral("^\\.%1%2$").arg(base, TemporaryTail)));
    out.backups =
        matching(folder, QRegularExpression(QStringLiteral("^\\.%1%2$").arg(base, BackupTail)));
    return out;
}

QStringList folderTemporaries(const QString& folder) {
    return matching(QDir(folder),
                    QRegularExpression(QStringLiteral("^\\..+%1$").arg(TemporaryTail)));
}

// Overwritten, then cut to its new length: on ext4 a truncation to nothing makes the close start
// writing the file back to disk at once, which costs more than the write itself.
PlainFileWriter::PlainFileWriter(const QString& path) : file_(path) {
    ok_ = file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered) ||
          file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    if (!ok_)
        error_ = errno; // QFile keeps the system's number only in its words
}

bool PlainFileWriter::write(QByteArrayView bytes) {
    if (ok_ && file_.write(bytes.data(), bytes.size()) != bytes.size()) {
        ok_ = false;
        error_ = errno;
    }
    if (ok_)
        size_ += bytes.size();
    return ok_;
}

bool PlainFileWriter::finish(Failure* failure) {
    // A file that was no longer needs no cut, which would journal its times once more.
    bool ok = ok_ && (file_.size() == size_ || file_.resize(size_));
    if (ok_ && !ok)
        error_ = errno;
    const QString reason = file_.errorString();
    file_.close();
    if (ok && file_.error() != QFileDevice::NoError) {
        ok = false;
        error_ = errno;
    }
    if (!ok) {
        failureSet(failure, Failure::Kind::Write, file_.fileName(), reason);
        if (failure)
            failure->code = error_;
    }
    return ok;
}

} // namespace ruvex
