#include "core/textfile.h"

#include "core/safewrite.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {

namespace {

FileStamp stampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

} // namespace

FileStamp fileStampOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileStamp();
    return stampOf(st);
}

TextFileReader::TextFileReader(const QString& path) : path_(path) {
    if (path.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(path);
    // Only a regular file counts: a folder, a device, a socket or a pipe does not. It is looked
    // at before it is opened (opening a device may do something), and again once open, without
    // waiting: a pipe that took the name in between would block an open or a read.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        // Missing is not found; a folder that may not be searched or a loop of links is a
        // failure, told as what it is.
        const int err = errno;
        state_ = err == ENOENT || err == ENOTDIR ? FileState::NotFound : FileState::Failed;
        if (state_ == FileState::Failed)
            failureSetCode(&failure_, Failure::Kind::Read, path, err);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        state_ = FileState::NotFound;
        notRegular_ = true;
        return;
    }
    do
        fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        state_ = errno == ENOENT ? FileState::NotFound : FileState::Failed;
        if (state_ == FileState::Failed)
            failureSetCode(&failure_, Failure::Kind::Read, path, errno);
        return;
    }
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        const bool regular = S_ISREG(st.st_mode);
        ::close(fd_);
        fd_ = -1;
        state_ = regular ? FileState::Failed : FileState::NotFound;
        notRegular_ = !regular;
        if (regular)
            failureSetCode(&failure_, Failure::Kind::Read, path, err);
        return;
    }
    state_ = FileState::Opened;
    size_ = st.st_size;
    stamp_ = stampOf(st);
}

TextFileReader::~TextFileReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool TextFileReader::next(QByteArray* piece, qsizetype max) {
    if (state_ != FileState::Opened)
        return false;
    piece->resize(max);
    qsizetype got = 0;
    // A short read is no end: only a read of nothing is.
    while (got < max) {
        const ssize_t n = ::read(fd_, piece->data() + got, static_cast<size_t>(max - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            piece->clear();
            state_ = FileState::Failed;
            failureSetCode(&failure_, Failure::Kind::Read, path_, errno);
            return false;
        }
        if (n == 0)
            break;
        got += n;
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
