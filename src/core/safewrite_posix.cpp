/*
 * Replaces a file's content so that a write cut short does not cost the old content. The usual
 * route makes a temporary in the target's folder, fills it, sets its mode and renames it over the
 * name; a file with other hard links or another owner is instead read into memory, backed up and
 * rewritten through its own descriptor. Writes beneath a folder first walk there one descriptor at
 * a time, then name files relative to the last one. FileReplacement splits the rename route into
 * steps: open, fill, optionally keep the original, commit; its destructor clears up what was not
 * committed. Failures travel as errno values, so each is read before a cleanup call can change it.
 */
#include "core/safewrite.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {
namespace {

// Owns one descriptor and closes it at the end of the scope; -1 holds nothing. It must not be
// copied, since both copies would close the same number; folderOpen hands one back without a copy.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// A write may take fewer bytes than asked, so the loop goes on from where the last call stopped.
// Each call asks for at most 1 GiB: 2.5 GiB needs at least three calls. On false, errno is the
// failed write's and part of the data may already be in the file.
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(qMin<qsizetype>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The parts go out in order and the first failure stops the rest, with its errno still standing.
bool writeAll(int fd, WriteParts parts) {
    for (const QByteArrayView part : parts)
        if (!writeAll(fd, part.data(), part.size()))
            return false;
    return true;
}

qsizetype partsSize(WriteParts parts) {
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    return size;
}

// Appends to *out until read returns 0, the end of the file. On false, *out holds only what came
// before the error.
bool readAll(int fd, QByteArray* out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out->append(buf, n);
    }
}

// The descriptor is given up before the close, so the destructor cannot close the number again,
// even when the close reports an error. Afterwards f.fd is -1 either way, which replaceInPlace
// relies on.
bool closeChecked(Fd& f) {
    return ::close(f.release()) == 0;
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x", so the result can be opened as
// a folder in each case.
QByteArray dirOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

// Makes a new name in the folder last through a crash; syncing the file alone covers its content.
// Best effort: a failure is not told.
void syncDir(const QByteArray& dir) {
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file a write must change: a symlink's final target (a dangling one's too), else the path.
QByteArray resolveTarget(const QByteArray& path) {
    QByteArray target = path;
    // The bound ends a loop of links. After 40 hops the path returned is still a link, and the
    // caller's stat on it then fails with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat lst;
        if (::lstat(target.constData(), &lst) != 0 || !S_ISLNK(lst.st_mode))
            return target;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(target.constData(), buf, sizeof buf - 1);
        if (n <= 0)
            return target;
        // readlink adds no terminator, so the length comes from n. A relative link counts from the
        // folder the link is in: "/a/b" pointing to "../c" becomes "/a/../c".
        QByteArray link(buf, n);
        target = link.startsWith('/') ? link : dirOf(target) + '/' + link;
    }
    return target;
}

// The umask can only be read by setting it, so it is set to 0 and put straight back.
mode_t currentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

void fail(Failure* failure, const QString& path, int err) {
    failureSetCode(failure, Failure::Kind::Write, path, err);
}

// ".<base>.ruvex-XXXXXX" (as mkstemp names it) in the folder dirFd, made 0600; its name in
// *name. The note hears the path before the file is made. -1 and errno when none can be made.
int temporaryMake(int dirFd, const QByteArray& dir, const QByteArray& base,
                  const TemporaryNote& note, QByteArray* name) {
    // 62 characters; the array's closing zero is left out of the draw below. The alphabet and the
    // tail's length of six must match TemporaryTail in safewrite_common.cpp, or leftovers would no
    // longer be found.
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        QByteArray tail(6, 'X');
        for (char& c : tail)
            c = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
        *name = '.' + base + ".ruvex-" + tail;
        // Called once for each try, so the note may also hear names that turned out to be taken.
        if (note)
            note(dir + '/' + *name);
        // O_EXCL makes the open fail with EEXIST when anything has the name, a link included, so a
        // file already there is never opened. Mode 0600 keeps the content private until the final
        // mode is set.
        const int fd = ::openat(dirFd, name->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a taken name is worth another try; a full disk or a folder without write permission
        // would fail the same for the next name.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// A temporary file in the folder dirFd made and written whole, then renamed over name; the mode
// and owner set by shape before the rename. 0 on success, else errno; *tried is false when no
// temporary file could be made.
int writeAndRename(int dirFd, const QByteArray& dir, const QByteArray& name, WriteParts bytes,
                   bool onDisk, const TemporaryNote& note, bool* tried,
                   const std::function<int(int fd)>& shape) {
    QByteArray tmp;
    Fd fd(temporaryMake(dirFd, dir, name, note, &tmp));
    *tried = fd.fd >= 0;
    if (fd.fd < 0)
        return errno;
    // err is passed by value, so the caller's errno is read before unlinkat can overwrite it.
    auto fail = [&](int err) {
        ::unlinkat(dirFd, tmp.constData(), 0);
        return err;
    };
    if (!writeAll(fd.fd, bytes))
        return fail(errno);
    // The mode and owner are set before the rename, so the file never appears under its real name
    // with the temporary's 0600.
    if (const int err = shape(fd.fd); err != 0)
        return fail(err);
    // The content must reach the disk before the rename: otherwise a crash could leave the new
    // name in place with its data missing. The close is checked because some file systems report a
    // failed write only there.
    if ((onDisk && ::fsync(fd.fd) != 0) || !closeChecked(fd))
        return fail(errno);
    if (::renameat(dirFd, tmp.constData(), dirFd, name.constData()) != 0)
        return fail(errno);
    // Syncing the folder makes the rename itself last. Its result is not used, as the new file
    // already stands in place.
    if (onDisk)
        ::fsync(dirFd);
    return 0;
}

Fd folderOpen(const QByteArray& dir) {
    return Fd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Temporary file beside the target, renamed over it once complete.
// Returns 0 on success, else errno; *tried is false when no temporary file could be made.
int replaceByRename(const QByteArray& target, const struct stat* old, WriteParts bytes, bool onDisk,
                    bool* tried, const TemporaryNote& note) {
    const QByteArray dir = dirOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    Fd dirFd = folderOpen(dir);
    *tried = false;
    if (dirFd.fd < 0)
        return errno;
    // An old file passes on all its mode bits, set-id and sticky ones included. A new one gets
    // what a plain create would give: with a umask of 022, 0666 becomes 0644.
    const mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~currentUmask());
    return writeAndRename(dirFd.fd, dir, base, bytes, onDisk, note, tried, [&](int fd) {
        // The group comes before the mode because changing it can clear the set-id bits, which
        // fchmod then puts back. A group that cannot be given does not fail the write.
        if (old && old->st_gid != ::getegid())
            (void)::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
        return ::fchmod(fd, mode) == 0 ? 0 : errno;
    });
}

// Overwrites from the start and cuts the tail only afterwards: 10 bytes over a file of 25 leave 15
// old ones until ftruncate. The sync happens whatever Durability was asked for, as this helper is
// not told of it.
bool rewrite(int fd, WriteParts bytes) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, bytes) &&
           ::ftruncate(fd, static_cast<off_t>(partsSize(bytes))) == 0 && ::fsync(fd) == 0;
}

// For files a rename would break (hard links, another owner): the old content is kept (in a
// backup file beside it where the folder allows, and in memory), the file rewritten in place,
// and the old content put back if that fails.
int replaceInPlace(const QByteArray& target, WriteParts bytes) {
    Fd fd(::open(target.constData(), O_RDWR | O_CLOEXEC));
    if (fd.fd < 0)
        return errno;
    // The whole old content is in memory before anything is changed, so a read error here leaves
    // the file untouched.
    QByteArray old;
    if (!readAll(fd.fd, &old))
        return errno;

    QByteArray backup =
        dirOf(target) + "/." + target.mid(target.lastIndexOf('/') + 1) + ".ruvex-backup-XXXXXX";
    bool haveBackup = false;
    // mkstemp writes the chosen name into backup itself. When no backup can be made the rewrite
    // still goes ahead, with the copy in memory as the only way back.
    if (const int b = ::mkstemp(backup.data()); b >= 0) {
        Fd bfd(b);
        // The backup counts only once it is synced and closed; a partial one is removed, so that
        // it cannot pass for the old content.
        haveBackup = writeAll(bfd.fd, old.constData(), old.size()) && ::fsync(bfd.fd) == 0 &&
                     closeChecked(bfd);
        if (!haveBackup)
            ::unlink(backup.constData());
        else
            syncDir(dirOf(target)); // found after a crash during the rewrite, told then
    }

    if (rewrite(fd.fd, bytes) && closeChecked(fd)) {
        if (haveBackup)
            ::unlink(backup.constData());
        return 0;
    }
    // Kept now, because putting the old content back makes further system calls that change errno.
    const int err = errno;
    const QByteArrayView oldPart(old);
    // A rewrite that failed leaves fd open, and the old content goes back through it. If only the
    // close failed, fd is already -1: nothing is put back and the backup stays.
    if (fd.fd >= 0 && rewrite(fd.fd, {&oldPart, 1}) && haveBackup)
        ::unlink(backup.constData());
    // Where putting the old content back failed, the backup file stays for the user.
    return err ? err : EIO;
}

} // namespace

bool fileWriteSafe(const QString& path, QByteArrayView bytes, Failure* failure,
                   Durability durability) {
    // The view is over the parameter itself, which lives until the call returns. All the overloads
    // end in the one taking bytes for the name and parts for the content.
    return fileWriteSafe(QFile::encodeName(path), {&bytes, 1}, failure, durability, {});
}

bool fileWriteSafe(const QString& path, WriteParts parts, Failure* failure, Durability durability) {
    return fileWriteSafe(QFile::encodeName(path), parts, failure, durability, {});
}

bool fileWriteSafe(const QByteArray& name, QByteArrayView bytes, Failure* failure,
                   Durability durability, const TemporaryNote& note) {
    return fileWriteSafe(name, {&bytes, 1}, failure, durability, note);
}

bool fileWriteSafe(const QByteArray& name, WriteParts bytes, Failure* failure,
                   Durability durability, const TemporaryNote& note) {
    const QString path = QFile::decodeName(name);
    const QByteArray target = resolveTarget(name);
    struct stat st;
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (!exists && errno == ELOOP) { // a loop of links: replacing one would break it silently
        fail(failure, path, ELOOP);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            fail(failure, path, EISDIR);
        else
            failureSet(failure, Failure::Kind::NotRegular, path);
        return false;
    }
    // A read-only file stays read-only: replacing it by a rename would bypass that.
    if (exists && ::access(target.constData(), W_OK) != 0) {
        fail(failure, path, errno);
        return false;
    }
    // A rename puts a new file under one name: with two hard links the other name would keep the
    // old content, and a file of another user would become this user's.
    const bool keepIdentity = exists && (st.st_nlink > 1 || st.st_uid != ::geteuid());
    int err = 0;
    if (keepIdentity) {
        err = replaceInPlace(target, bytes);
    } else {
        // Tells a folder that takes no temporary from a write that failed later. Only the first
        // falls back to rewriting in place; a disk that filled up while the temporary was written
        // does not put the old file at risk too.
        bool tried = false;
        err = replaceByRename(target, exists ? &st : nullptr, bytes,
                              durability == Durability::OnDisk, &tried, note);
        // A folder we cannot write to may still hold a file we can: rewrite that one in place.
        if (err != 0 && !tried && exists)
            err = replaceInPlace(target, bytes);
    }
    if (err != 0)
        fail(failure, path, err);
    return err == 0;
}

bool backupWriteSafe(const QByteArray& path, const QByteArray& original, QByteArrayView bytes,
                     Failure* failure, const TemporaryNote& note) {
    const QString shown = QFile::decodeName(path);
    struct stat st;
    // stat follows links, so the owner, mode and times are those of the file a link leads to.
    if (::stat(original.constData(), &st) != 0) {
        fail(failure, QFile::decodeName(original), errno);
        return false;
    }
    const QByteArray dir = dirOf(path);
    Fd dirFd = folderOpen(dir);
    if (dirFd.fd < 0) {
        fail(failure, shown, errno);
        return false;
    }
    bool tried = false;
    const int err = writeAndRename(dirFd.fd, dir, path.mid(path.lastIndexOf('/') + 1), {&bytes, 1},
                                   true, note, &tried, [&](int fd) {
                                       // For an original of mode 04750: with its owner and group
                                       // given it stays 04750; without the owner it becomes 0750;
                                       // without the group either, 0700.
                                       mode_t mode = st.st_mode & 07777;
                                       if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
                                           mode &= ~mode_t(S_ISUID | S_ISGID);
                                           if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0)
                                               mode &= ~mode_t(S_IRWXG);
                                       }
                                       // Set after the content, since writing would move the
                                       // modification time again. Times that cannot be set do not
                                       // fail the backup.
                                       const struct timespec times[2] = {st.st_atim, st.st_mtim};
                                       if (::fchmod(fd, mode) != 0)
                                           return errno;
                                       (void)::futimens(fd, times);
                                       return 0;
                                   });
    if (err != 0)
        fail(failure, shown, err);
    return err == 0;
}

namespace {

// The folder of dir/relative opened as fileWriteBeneath walks to it (each folder under dir with
// O_NOFOLLOW, made where missing), and the file's name there checked: no link, a regular file
// or none, writable. The folder, or -1 with *failure (and *link where a link stood).
struct Beneath {
    // Closed with this struct unless released, as FileReplacement::openBeneath does to keep it.
    Fd folder{-1};
    QByteArray walked; // the folder's path, as named
    QByteArray name;
    mode_t mode = 0; // the new file's: the old one's, or the umask's
};

bool beneathOpen(const QByteArray& dir, const QByteArray& relative, Failure* failure,
                 QByteArray* link, Beneath* out) {
    const QByteArray whole = dir + '/' + relative;
    const auto refuse = [&](int err) {
        fail(failure, QFile::decodeName(whole), err);
        return false;
    };
    // The folder as it was named (a link there is the user's own choice), made where missing.
    for (qsizetype at = 1; at <= dir.size(); ++at) {
        // Stops at each slash and at the end: "/a/b" tries "/a", then "/a/b". Starting at 1 steps
        // over a leading slash. EEXIST is accepted even for something that is no folder, since
        // folderOpen then refuses it.
        if (at < dir.size() && dir[at] != '/')
            continue;
        if (::mkdir(dir.left(at).constData(), 0777) != 0 && errno != EEXIST)
            return refuse(errno);
    }
    Fd& folder = out->folder;
    folder.fd = folderOpen(dir).release();
    if (folder.fd < 0)
        return refuse(errno);
    // Empty and "." parts are dropped, so "/sub//./f" counts as "sub", "f" beneath dir. ".." is
    // refused anywhere, the file's own name included, because it would climb out of dir.
    QList<QByteArray> parts = relative.split('/');
    parts.removeAll(QByteArray());
    parts.removeAll(QByteArray("."));
    if (parts.isEmpty() || parts.contains(".."))
        return refuse(EINVAL);
    const QByteArray name = parts.takeLast();
    QByteArray walked = dir;
    // Besides answering, it records the link's path, built from the folders walked so far. It
    // makes a system call, so a caller that needs errno must save it first.
    const auto isLink = [&](const QByteArray& part) {
        struct stat lst;
        if (::fstatat(folder.fd, part.constData(), &lst, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(lst.st_mode))
            return false;
        if (link)
            *link = walked + '/' + part;
        return true;
    };
    for (const QByteArray& part : std::as_const(parts)) {
        int next =
            ::openat(folder.fd, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST means someone else made the name in the meantime. The second open checks it
            // just as the first would, so a link put there is still refused.
            if (::mkdirat(folder.fd, part.constData(), 0777) != 0 && errno != EEXIST)
                return refuse(errno);
            next = ::openat(folder.fd, part.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int err = errno;
            // The errno of the open does not reliably tell a link from a plain file in the way:
            // Linux can give ENOTDIR for both. isLink settles it, and a link is reported as ELOOP.
            return refuse(isLink(part) ? ELOOP : err);
        }
        ::close(folder.release());
        // The folder before is closed only after the next was opened from it, so the walk keeps
        // one descriptor whatever its depth.
        folder.fd = next;
        walked += '/' + part;
    }
    struct stat st;
    const bool exists = ::fstatat(folder.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && isLink(name))
        return refuse(ELOOP);
    if (exists && S_ISDIR(st.st_mode))
        return refuse(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        failureSet(failure, Failure::Kind::NotRegular, QFile::decodeName(whole));
        return false;
    }
    // A read-only file stays read-only, as fileWriteSafe keeps it.
    if (exists && ::faccessat(folder.fd, name.constData(), W_OK, 0) != 0)
        return refuse(errno);
    out->walked = walked;
    out->name = name;
    // Only the permission bits are carried over, unlike fileWriteSafe: 04755 becomes 0755.
    out->mode = exists ? (st.st_mode & 0777) : (0666 & ~currentUmask());
    return true;
}

} // namespace

bool fileWriteBeneath(const QByteArray& dir, const QByteArray& relative, QByteArrayView bytes,
                      Failure* failure, QByteArray* link, const TemporaryNote& note) {
    Beneath to;
    if (!beneathOpen(dir, relative, failure, link, &to))
        return false;
    // Needed by writeAndRename but not used after it: there is no fallback to a rewrite in place
    // here, and a folder that takes no temporary fails the write.
    bool tried = false;
    const int err =
        writeAndRename(to.folder.fd, to.walked, to.name, {&bytes, 1}, true, note, &tried,
                       [&](int fd) { return ::fchmod(fd, to.mode) == 0 ? 0 : errno; });
    if (err != 0)
        fail(failure, QFile::decodeName(dir + '/' + relative), err);
    return err == 0;
}

// Both calls get null offsets where they take one for the source, so they read from and write at
// the descriptors' own positions. That lets sendfile carry on where copy_file_range stopped, and
// it means the caller must have both positioned already.
int fileContentCopy(int from, int to) {
    bool kernelCopy = true;
    for (;;) {
        const ssize_t n = kernelCopy ? ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0)
                                     : ::sendfile(to, from, nullptr, 1 << 30);
        if (n == 0)
            return 0;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        // Another file system, or one that cannot: the older copy, still the kernel's.
        if (kernelCopy && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                           errno == EOPNOTSUPP || errno == EBADF)) {
            // The switch happens once; after it the same errors are returned instead of tried
            // again.
            kernelCopy = false;
            continue;
        }
        return errno;
    }
}

FileReplacement::~FileReplacement() {
    if (temp_ >= 0)
        ::close(temp_);
    // The removal goes through dir_, so the folder must be closed last.
    if (!committed_ && !tempName_.isEmpty() && dir_ >= 0)
        ::unlinkat(dir_, tempName_.constData(), 0);
    if (dir_ >= 0)
        ::close(dir_);
}

FileReplacement::Opened FileReplacement::openInPlace(const QByteArray& path,
                                                     const TemporaryNote& note, Failure* failure) {
    const QString shown = QFile::decodeName(path);
    const QByteArray target = resolveTarget(path);
    struct stat st;
    // A missing file is a failure here, while fileWriteSafe would create it: this call only
    // replaces what exists.
    if (::stat(target.constData(), &st) != 0) {
        fail(failure, shown, errno);
        return Opened::Failed;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(failure, shown, EISDIR);
        return Opened::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        failureSet(failure, Failure::Kind::NotRegular, shown);
        return Opened::Failed;
    }
    if (::access(target.constData(), W_OK) != 0) {
        fail(failure, shown, errno);
        return Opened::Failed;
    }
    // The same test as fileWriteSafe's. Nothing is open yet, and the caller has to write the
    // content another way.
    if (st.st_nlink > 1 || st.st_uid != ::geteuid())
        return Opened::Rewrite;
    dirPath_ = dirOf(target);
    name_ = target.mid(target.lastIndexOf('/') + 1);
    dir_ = folderOpen(dirPath_).release();
    if (dir_ < 0)
        return Opened::Rewrite;
    temp_ = temporaryMake(dir_, dirPath_, name_, note, &tempName_);
    if (temp_ < 0) {
        // Cleared because the last name tried was not made by this object, and the destructor
        // would otherwise remove it.
        tempName_.clear();
        return Opened::Rewrite;
    }
    mode_ = st.st_mode & 07777;
    // -1 when the group is already this process's own, so commit skips the change.
    gid_ = st.st_gid != ::getegid() ? (long long)st.st_gid : -1;
    return Opened::Ready;
}

bool FileReplacement::openBeneath(const QByteArray& dir, const QByteArray& relative,
                                  const TemporaryNote& note, Failure* failure, QByteArray* link) {
    Beneath to;
    if (!beneathOpen(dir, relative, failure, link, &to))
        return false;
    dirPath_ = to.walked;
    name_ = to.name;
    mode_ = to.mode;
    // Ownership passes to this object; without the release the folder would be closed when the
    // local struct ends. gid_ stays -1, so the old file's group is not carried over on this route.
    dir_ = to.folder.release();
    temp_ = temporaryMake(dir_, dirPath_, name_, note, &tempName_);
    if (temp_ < 0) {
        tempName_.clear();
        fail(failure, QFile::decodeName(dir + '/' + relative), errno);
        return false;
    }
    return true;
}

bool FileReplacement::fillFrom(int fd, Failure* failure) {
    if (const int err = fileContentCopy(fd, temp_); err != 0) {
        fail(failure, QFile::decodeName(dirPath_ + '/' + name_), err);
        return false;
    }
    return true;
}

bool FileReplacement::keepOriginal(const QByteArray& suffix, const TemporaryNote& note,
                                   Failure* failure, QByteArray* backup) {
    const QByteArray name = name_ + suffix;
    *backup = dirPath_ + '/' + name;
    QByteArray link;
    // linkat refuses a name that exists, so the link is made under a temporary name and renamed to
    // the backup's, which replaces an older backup. The probe finds a free name and tells the
    // note; it is removed at once because the link needs that name.
    for (int tries = 0; tries < 100; ++tries) {
        // A name as temporaryMake gives, the link in its place.
        Fd probe(temporaryMake(dir_, dirPath_, name, note, &link));
        if (probe.fd < 0)
            break;
        ::unlinkat(dir_, link.constData(), 0);
        // The link holds the old file itself, so its content stays reachable once commit renames
        // the new one over name_.
        if (::linkat(dir_, name_.constData(), dir_, link.constData(), 0) == 0) {
            if (::renameat(dir_, link.constData(), dir_, name.constData()) == 0)
                return true;
            const int err = errno;
            ::unlinkat(dir_, link.constData(), 0);
            fail(failure, QFile::decodeName(*backup), err);
            return false;
        }
        // Something took the name between the probe's removal and the link, so another is tried.
        // Any other error, such as a file system without hard links, leads to the copy below.
        if (errno != EEXIST)
            break;
    }
    // No link here: a copy given the original's owner, group, mode and times.
    Fd original(::openat(dir_, name_.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (original.fd < 0 || ::fstat(original.fd, &st) != 0) {
        fail(failure, QFile::decodeName(dirPath_ + '/' + name_), errno);
        return false;
    }
    QByteArray tmp;
    Fd copy(temporaryMake(dir_, dirPath_, name, note, &tmp));
    int err = copy.fd < 0 ? errno : fileContentCopy(original.fd, copy.fd);
    if (err == 0) {
        // The same steps as in backupWriteSafe: what cannot be given takes its mode bits with it,
        // and fchmod comes after fchown, which can clear set-id bits.
        mode_t mode = st.st_mode & 07777;
        if (::fchown(copy.fd, st.st_uid, st.st_gid) != 0) {
            mode &= ~mode_t(S_ISUID | S_ISGID);
            if (::fchown(copy.fd, static_cast<uid_t>(-1), st.st_gid) != 0)
                mode &= ~mode_t(S_IRWXG);
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::fchmod(copy.fd, mode) != 0)
            err = errno;
        (void)::futimens(copy.fd, times);
    }
    // The copy is closed and checked but not synced, unlike a backup from backupWriteSafe.
    if (err == 0 && !closeChecked(copy))
        err = errno;
    if (err == 0 && ::renameat(dir_, tmp.constData(), dir_, name.constData()) != 0)
        err = errno;
    if (err != 0) {
        if (!tmp.isEmpty())
            ::unlinkat(dir_, tmp.constData(), 0);
        fail(failure, QFile::decodeName(*backup), err);
        return false;
    }
    return true;
}

bool FileReplacement::commit(Failure* failure, const TemporaryNote& note, const Discard& discard) {
    const QString shown = QFile::decodeName(dirPath_ + '/' + name_);
    // Before the fchmod below, since a change of group can clear set-id bits. A failure is
    // ignored.
    if (gid_ >= 0)
        (void)::fchown(temp_, static_cast<uid_t>(-1), gid_t(gid_));
    // The descriptor moves to a local owner, so it is closed on each way out and the destructor
    // does not close it again. From here fd() gives -1. If commit fails before the rename, the
    // destructor still removes the temporary.
    Fd temp(temp_);
    temp_ = -1;
    if (::fchmod(temp.fd, mode_) != 0 || !closeChecked(temp)) {
        fail(failure, shown, errno);
        return false;
    }
    QByteArray aside;
    struct stat old;
    // 1048576 bytes: an old file one byte smaller is simply replaced. One with a second hard link
    // is too, since losing this name would not free its blocks.
    constexpr off_t Big = 1 << 20;
    if (discard && ::fstatat(dir_, name_.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode) && old.st_nlink == 1 && old.st_size >= Big) {
        // The probe is only there to find a free name, which the old file then gets as a second
        // link. If any step fails, aside is emptied and the rename goes ahead without it.
        Fd probe(temporaryMake(dir_, dirPath_, name_, note, &aside));
        if (probe.fd < 0 || ::unlinkat(dir_, aside.constData(), 0) != 0 ||
            ::linkat(dir_, name_.constData(), dir_, aside.constData(), 0) != 0)
            aside.clear();
    }
    // The old file loses this name here; with aside set it keeps that one, so its blocks are not
    // freed during the rename.
    if (::renameat(dir_, tempName_.constData(), dir_, name_.constData()) != 0) {
        const int err = errno;
        if (!aside.isEmpty())
            ::unlinkat(dir_, aside.constData(), 0);
        fail(failure, shown, err);
        return false;
    }
    // The temporary's name is gone with the rename, so the destructor must not remove anything
    // under it.
    committed_ = true;
    if (!aside.isEmpty()) {
        // discard gets a duplicate because dir_ is closed with this object, and the removal may
        // come later. If no duplicate can be made, the old file is removed here at once.
        const int folder = ::fcntl(dir_, F_DUPFD_CLOEXEC, 0);
        if (folder >= 0)
            discard(folder, aside);
        else
            ::unlinkat(dir_, aside.constData(), 0);
    }
    return true;
}

} // namespace ruvex
