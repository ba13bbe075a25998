#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

#include "core/failure.h"

namespace ruvex {

// Rewrites a work file, which nobody else relies on, in parts: the file is opened at once,
// overwritten part by part and cut to its new length by finish().
class PlainFileWriter {
public:
    explicit PlainFileWriter(const QString& path);
    // False once anything has failed; later parts are then ignored.
    bool write(QByteArrayView bytes);
    // Cuts the file to what was written and closes it; false (and *failure) when anything failed.
    bool finish(Failure* failure);

private:
    QFile file_;
    qint64 size_ = 0;
    bool ok_;
    int error_ = 0; // errno of the first step that failed
};

// What a safe write waits for before it returns: the new content on disk, or only the new file
// in the old one's place (the system writes it out in its own time; after a crash of the
// machine the file may be old, new or, on some file systems, empty).
enum class Durability { OnDisk, Replaced };

// Replaces the file only once the new content is completely written. A symlink stays a
// symlink (its target gets the content); permissions are kept; where a rename would change what
// the file is (hard links, another owner), the old content is kept aside while the file is
// rewritten in place and put back if the rewrite fails. On failure the old file is as it was.
bool fileWriteSafe(const QString& path, QByteArrayView bytes, Failure* failure,
                   Durability durability = Durability::OnDisk);
// The same for content given in parts, written one after another: a big text needs no copy
// joined to a header.
using WriteParts = std::span<const QByteArrayView>;
bool fileWriteSafe(const QString& path, WriteParts parts, Failure* failure,
                   Durability durability = Durability::OnDisk);

// Told each temporary's path before a write makes it, so that what a killed writer left can be
// found and removed after.
using TemporaryNote = std::function<void(const QByteArray& path)>;

// fileWriteSafe on a path as the system's bytes (a name that is not UTF-8 stays exact).
bool fileWriteSafe(const QByteArray& path, QByteArrayView bytes, Failure* failure,
                   Durability durability, const TemporaryNote& note);
bool fileWriteSafe(const QByteArray& path, WriteParts parts, Failure* failure,
                   Durability durability, const TemporaryNote& note);

// A copy of the file original, as cp -p makes one: a new file at path (by a rename, never
// through what stands there), made 0600 and written, then given the original's owner, group,
// mode and times. Where the owner cannot be given the group is kept if it can be, the set-id
// bits go, and the group's bits too where the group is not the original's: never more readable
// than the original.
bool backupWriteSafe(const QByteArray& path, const QByteArray& original, QByteArrayView bytes,
                     Failure* failure, const TemporaryNote& note = {});

// Writes dir/relative without going through a symbolic link under dir: each folder opened (made
// where missing) from the one before it with O_NOFOLLOW, the file put by a rename in its folder
// (a link or a hard link standing at its name is replaced, never written through). A link found
// on the way fails the write, with its path in *link.
bool fileWriteBeneath(const QByteArray& dir, const QByteArray& relative, QByteArrayView bytes,
                      Failure* failure, QByteArray* link, const TemporaryNote& note = {});

// A file's bytes copied from one descriptor to another by the kernel (copy_file_range, which
// shares the blocks where the file system can; else sendfile): never through this process's
// memory. 0, or the errno of the step that failed.
int fileContentCopy(int from, int to);

// A file's new content written by another process (a tool's output on its standard output)
// straight into a temporary beside the file, then put in the file's place by a rename, as
// fileWriteSafe and fileWriteBeneath put theirs: the bytes never pass through this process.
// The temporary is told to the note before it is made, and removed unless committed.
class FileReplacement {
public:
    enum class Opened { Ready, Rewrite, Failed };
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // In place of the file at path (a symbolic link's final target). Rewrite where a rename
    // would change what the file is (hard links, another owner) or its folder takes no
    // temporary: fileWriteSafe rewrites those in place. Failed (*failure) where no write may
    // go (not a regular file, read-only).
    Opened openInPlace(const QByteArray& path, const TemporaryNote& note, Failure* failure);
    // dir/relative reached as fileWriteBeneath reaches it: a symbolic link under dir fails it,
    // with its path in *link.
    bool openBeneath(const QByteArray& dir, const QByteArray& relative, const TemporaryNote& note,
                     Failure* failure, QByteArray* link);
    // The temporary, open for writing.
    int fd() const { return temp_; }
    // The temporary filled from another file by the kernel.
    bool fillFrom(int fd, Failure* failure);
    // The file as it stands kept under its name and suffix, before commit(): the very file
    // (a hard link: its owner, mode and times), or a copy as backupWriteSafe makes one where
    // the folder takes no link. The backup's path in *backup.
    bool keepOriginal(const QByteArray& suffix, const TemporaryNote& note, Failure* failure,
                      QByteArray* backup);
    // The temporary given the old file's mode (and group) and renamed over the file; nothing
    // waits for the disk, as sed -i does not. Where discard is given and the old file is a big
    // one's last name, it is kept under a temporary name (told to the note) and handed to
    // discard (a folder descriptor of its own, to close, and the name) to remove: freeing its
    // blocks would take the rename's time.
    using Discard = std::function<void(int folder, const QByteArray& name)>;
    bool commit(Failure* failure, const TemporaryNote& note = {}, const Discard& discard = {});

private:
    int dir_ = -1;
    int temp_ = -1;
    QByteArray dirPath_;  // as named, for messages and the note
    QByteArray name_;     // the file's name in its folder
    QByteArray tempName_; // the temporary's
    unsigned mode_ = 0;
    long long gid_ = -1; // the old file's group to keep; -1: none
    bool committed_ = false;
};

// What safe writes of a file cut short (the program killed, the machine down) left beside it:
// its temporary copies (never the file's content alone) and the backups of an in-place rewrite
// (the file's content before a rewrite that may not have ended).
struct WriteLeftovers {
    QStringList temporaries;
    QStringList backups;
};
WriteLeftovers writeLeftoversOf(const QString& path);
// The temporary copies that cut safe writes left in a folder of the program's own, of any file.
QStringList folderTemporaries(const QString& folder);

} // namespace ruvex
