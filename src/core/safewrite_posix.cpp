#include "core/safewrite.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {
namespace {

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

bool closeChecked(Fd& f) {
    return ::close(f.release()) == 0;
}

QByteArray dirOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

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
    for (int hops = 0; hops < 40; ++hops) {
        struct stat lst;
        if (::lstat(target.constData(), &lst) != 0 || !S_ISLNK(lst.st_mode))
            return target;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(target.constData(), buf, sizeof buf - 1);
        if (n <= 0)
            return target;
        QByteArray link(buf, n);
        target = link.startsWith('/') ? link : dirOf(target) + '/' + link;
    }
    return target;
}

mode_t currentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

void fail(Failure* failure, const QString& path, int err) {
    failureSetCode(failure, Failure::Kind::Write, path, err);
}

// Temporary file beside the target, renamed over it once complete.
// Returns 0 on success, else errno; *tried is false when no temporary file could be made.
int replaceByRename(const QByteArray& target, const struct stat* old, QByteArrayView bytes,
                    bool onDisk, bool* tried) {
    const QByteArray dir = dirOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    QByteArray tmp = dir + "/." + base + ".ruvex-XXXXXX";
    Fd fd(::mkstemp(tmp.data()));
    *tried = fd.fd >= 0;
    if (fd.fd < 0)
        return errno;
    auto fail = [&](int err) {
        ::unlink(tmp.constData());
        return err;
    };
    const mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~currentUmask());
    if (old && old->st_gid != ::getegid())
        (void)::fchown(fd.fd, static_cast<uid_t>(-1), old->st_gid);
    if (::fchmod(fd.fd, mode) != 0)
        return fail(errno);
    if (!writeAll(fd.fd, bytes.data(), bytes.size()) || (onDisk && ::fsync(fd.fd) != 0))
        return fail(errno);
    if (!closeChecked(fd))
        return fail(errno);
    if (::rename(tmp.constData(), target.constData()) != 0)
        return fail(errno);
    if (onDisk)
        syncDir(dir);
    return 0;
}

bool rewrite(int fd, QByteArrayView bytes) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, bytes.data(), bytes.size()) &&
           ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

// For files a rename would break (hard links, another owner): the old content is kept (in a
// backup file beside it where the folder allows, and in memory), the file rewritten in place,
// and the old content put back if that fails.
int replaceInPlace(const QByteArray& target, QByteArrayView bytes) {
    Fd fd(::open(target.constData(), O_RDWR | O_CLOEXEC));
    if (fd.fd < 0)
        return errno;
    QByteArray old;
    if (!readAll(fd.fd, &old))
        return errno;

    QByteArray backup =
        dirOf(target) + "/." + target.mid(target.lastIndexOf('/') + 1) + ".ruvex-backup-XXXXXX";
    bool haveBackup = false;
    if (const int b = ::mkstemp(backup.data()); b >= 0) {
        Fd bfd(b);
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
    const int err = errno;
    if (fd.fd >= 0 && rewrite(fd.fd, old) && haveBackup)
        ::unlink(backup.constData());
    // Where putting the old content back failed, the backup file stays for the user.
    return err ? err : EIO;
}

} // namespace

bool fileWriteSafe(const QString& path, QByteArrayView bytes, Failure* failure,
                   Durability durability) {
    const QByteArray target = resolveTarget(QFile::encodeName(path));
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
    const bool keepIdentity = exists && (st.st_nlink > 1 || st.st_uid != ::geteuid());
    int err = 0;
    if (keepIdentity) {
        err = replaceInPlace(target, bytes);
    } else {
        bool tried = false;
        err = replaceByRename(target, exists ? &st : nullptr, bytes,
                              durability == Durability::OnDisk, &tried);
        // A folder we cannot write to may still hold a file we can: rewrite that one in place.
        if (err != 0 && !tried && exists)
            err = replaceInPlace(target, bytes);
    }
    if (err != 0)
        fail(failure, path, err);
    return err == 0;
}

} // namespace ruvex
