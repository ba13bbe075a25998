#include "core/safewrite.h"

namespace ruvex {

// Overwritten, then cut to its new length: on ext4 a truncation to nothing makes the close start
// writing the file back to disk at once, which costs more than the write itself.
PlainFileWriter::PlainFileWriter(const QString& path) : file_(path) {
    ok_ = file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered) ||
          file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

bool PlainFileWriter::write(QByteArrayView bytes) {
    ok_ = ok_ && file_.write(bytes.data(), bytes.size()) == bytes.size();
    if (ok_)
        size_ += bytes.size();
    return ok_;
}

bool PlainFileWriter::finish(Failure* failure) {
    // A file that was no longer needs no cut, which would journal its times once more.
    bool ok = ok_ && (file_.size() == size_ || file_.resize(size_));
    const QString reason = file_.errorString();
    file_.close();
    ok = ok && file_.error() == QFileDevice::NoError;
    if (!ok)
        failureSet(failure, Failure::Kind::Write, file_.fileName(), reason);
    return ok;
}

} // namespace ruvex
