#include "core/textfile.h"
#include "core/linecodec.h"
#include "core/safewrite.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace ruvex {

QString textFromBytes(QByteArrayView bytes) {
    return decodeText(bytes, NativeLineEnds);
}

QByteArray bytesFromText(QStringView text) {
    return encodeText(text, NativeLineEnds);
}

QString textFileRead(const QString& path, Failure* failure) {
    if (path.isEmpty())
        return QString();
    // Only a regular file counts: a folder, a device or a pipe (which could block) does not.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return QString::fromLatin1(NotFoundText);
    QFile f(path);
    bool failed = !f.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QString reason = f.errorString();
    QString text;
    if (!failed) {
        // Positioned reads: large files are read in pieces by the threads that decode them.
        std::atomic<int> readErrno{0};
        auto readAt = [&, fd = f.handle()](char* to, qsizetype max, qint64 at) -> qsizetype {
            ssize_t n;
            do
                n = ::pread(fd, to, size_t(max), off_t(at));
            while (n < 0 && errno == EINTR);
            if (n < 0)
                readErrno = errno;
            return n;
        };
        text = decodeTextAt(readAt, f.size(), NativeLineEnds, &failed);
        if (failed)
            reason = qt_error_string(readErrno);
    }
    if (failed) {
        setFailure(failure, Failure::Kind::Read, path, reason);
        return QString();
    }
    f.close();
    if (text.isEmpty())
        return QString::fromLatin1(NoDataText);
    return text;
}

bool textFileWrite(const QString& path, const QString& text, Failure* failure, WriteMode mode) {
    if (mode == WriteMode::Safe)
        return writeFileSafe(path, bytesFromText(text), failure);
    // Work files are written while the rest of the text is still being converted.
    PlainFileWriter file(path);
    encodeTextTo(text, NativeLineEnds, [&](QByteArrayView bytes) { return file.write(bytes); });
    return file.finish(failure);
}

QString suffixAdd(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseSensitive) ? text : text + suffix;
}

} // namespace ruvex
