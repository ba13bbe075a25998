/*
 * Reads and writes text files as raw bytes and takes the stamp that tells one state of a file from
 * another. The TextFileReader constructor opens the path and sets the state, and next() reads only
 * while that state is Opened. textFileRead joins the pieces of next() into one array, while
 * textFileWrite picks its writer by the mode.
 */
#include "core/textfile.h"

#include "core/safewrite.h"
#include <sys/stat.h>

#include <QFileInfo>
#include <algorithm>

namespace ruvex {

FileStamp fileStampOf(const QString& path) {
    FileStamp stamp;
    struct stat st {};
    // An empty path or a failed stat gives the default stamp, so two stamps of a missing file
    // compare equal.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. The cast comes
    // first so that the product is computed in 64 bits.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

TextFileReader::TextFileReader(const QString& path) : file_(path) {
    if (path.isEmpty())
        return;
    // Only a regular file counts: a folder, a device or a pipe (which could block) does not.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        state_ = FileState::NotFound;
        notRegular_ = info.exists();
        return;
    }
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        state_ = FileState::Failed;
        failure_ = Failure{Failure::Kind::Read, path, file_.errorString(), 0};
        return;
    }
    state_ = FileState::Opened;
    size_ = file_.size();
}

bool TextFileReader::next(QByteArray* piece, qsizetype max) {
    if (state_ != FileState::Opened)
        return false;
    piece->resize(max);
    const qint64 got = file_.read(piece->data(), max);
    if (got < 0) {
        piece->clear();
        state_ = FileState::Failed;
        failure_ = Failure{Failure::Kind::Read, file_.fileName(), file_.errorString(), 0};
        return false;
    }
    piece->resize(got);
    return got > 0;
}

QByteArray textFileRead(const QString& path, FileState* state, Failure* failure) {
    TextFileReader reader(path);
    QByteArray bytes;
    if (reader.state() == FileState::Opened) {
        // A file may grow or shrink while it is read: read until the end, whatever its size said.
        bytes.reserve(reader.size());
        QByteArray piece;
        // The 64 KiB floor keeps pieces useful when the reported size is 0 or small.
        while (reader.next(&piece, std::max<qsizetype>(64 * 1024, reader.size() + 1)))
            bytes += piece;
    }
    if (state)
        *state = reader.state();
    // A failure partway drops the pieces already joined, so a cut-off text is not returned as the
    // whole file.
    if (reader.state() == FileState::Failed) {
        if (failure)
            *failure = reader.failure();
        return QByteArray();
    }
    return bytes;
}

bool textFileWrite(const QString& path, QByteArrayView bytes, Failure* failure, WriteMode mode) {
    if (mode == WriteMode::Safe)
        return fileWriteSafe(path, bytes, failure);
    PlainFileWriter file(path);
    file.write(bytes);
    return file.finish(failure);
}

QString suffixAdd(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseSensitive) ? text : text + suffix;
}

} // namespace ruvex
