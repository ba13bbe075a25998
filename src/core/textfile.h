#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace ruvex {

// Shown, never stored, in a window whose file is missing or empty.
inline constexpr auto NotFoundText = "(Script language was not found)";
inline constexpr auto NoDataText = "(no data)";

// How a write replaces an existing file.
enum class WriteMode {
    InPlace, // work files: truncate and rewrite
    Safe,    // user files: the old content survives until the new one is completely on disk
};

// What a window's path gives it.
enum class FileState {
    NoPath,   // no path: nothing to read
    NotFound, // the path names no regular file (missing, a folder, a device, a pipe)
    Opened,   // a regular file, opened for reading
    Failed,   // a regular file that cannot be read
};

// What tells a file apart from the one read or written before: another program that changed,
// replaced or deleted it changed one of these. The change time is the kernel's own (no tool
// puts it back, as `cp -p`, `touch -r` or `tar` put the modification time back).
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStampOf(const QString& path);

// Reads a text file's bytes, unchanged, in pieces, so that a big file goes straight into its
// text area without a second copy.
class TextFileReader {
public:
    explicit TextFileReader(const QString& path);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    FileState state() const { return state_; }
    // NotFound because the name is taken by a folder, a device, a socket or a pipe.
    bool notRegular() const { return notRegular_; }
    const Failure& failure() const { return failure_; }
    qint64 size() const { return size_; }
    // The file as it was opened (before any of it was read).
    const FileStamp& stamp() const { return stamp_; }
    // The next piece of at most max bytes into *piece; false at the end or on failure (then
    // state() is Failed).
    bool next(QByteArray* piece, qsizetype max);

private:
    QString path_;
    int fd_ = -1;
    FileState state_ = FileState::NoPath;
    bool notRegular_ = false;
    Failure failure_;
    qint64 size_ = 0;
    FileStamp stamp_;
};

// The whole file at once, for small files.
QByteArray textFileRead(const QString& path, FileState* state = nullptr,
                        Failure* failure = nullptr);

// Writes the bytes as they are. Returns false and *failure when the file could not be written
// completely; in Safe mode the old file is then untouched.
bool textFileWrite(const QString& path, QByteArrayView bytes, Failure* failure = nullptr,
                   WriteMode mode = WriteMode::InPlace);

// What another program did to a file since it was last read or written.
enum class DiskChange {
    None,
    Changed, // its bytes changed, or another file took its name
    Deleted,
};

// The text itself when it already ends with the suffix, else the text followed by it.
QString suffixAdd(const QString& text, const QString& suffix);

} // namespace ruvex
