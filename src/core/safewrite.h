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
