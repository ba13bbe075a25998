/*
 * Writes files in temporary folders through textFileWrite, fileWriteSafe and backupWriteSafe, then
 * looks at the result with system calls: content, mode, inode, owner and what else lies in the
 * folder. A file with one name is replaced by a new one, a symlink is followed to its target, and
 * a file with several hard links is rewritten in place. Failures come from a link loop, a folder
 * as target and a lowered file-size limit. That limit and its signal handler belong to the whole
 * process, so they are put back before the outcome is checked.
 */
#include "core/safewrite.h"
#include "core/textfile.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ruvex;
using ruvex::test::readBytes;
using ruvex::test::writeBytes;

namespace {

// For tests that go through the text file layer; those that choose a durability or give parts call
// fileWriteSafe directly.
bool save(const QString& path, const QByteArray& bytes, Failure* failure = nullptr) {
    return textFileWrite(path, bytes, failure, WriteMode::Safe);
}

// Whether it waits for the disk or not, the file is replaced whole, by a new file.
TEST(SafeSave, ReplacesContentAndKeepsPermissions) {
    for (const Durability durability : {Durability::OnDisk, Durability::Replaced}) {
        SCOPED_TRACE(durability == Durability::OnDisk ? "on disk" : "replaced");
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        writeBytes(path, "old\n");
        ::chmod(QFile::encodeName(path).constData(), 0640);
        // Taken before the write, since the old inode number can't be asked for once the file is
        // replaced.
        struct stat before;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        ASSERT_TRUE(fileWriteSafe(path, "new\n", nullptr, durability));
        EXPECT_EQ(readBytes(path), "new\n");
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // A new file under the common umask 022 would get 0644, so 0640 shows that the mode was
        // carried over.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_NE(st.st_ino, before.st_ino) << "a reader sees the old file or the new one";
        // Hidden entries must be listed, because the temporary names start with a dot.
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"a.txt"}); // no temporary or backup file left behind
    }
}

// There is no old file to take a mode from, so the usual rule for new files holds: 0666 without
// the bits of 022 is 0644. The umask is set here so that the result does not depend on the
// caller's.
TEST(SafeSave, NewFileFollowsUmask) {
    QTemporaryDir dir;
    const QString path = dir.filePath("new.txt");
    const mode_t old = ::umask(022);
    ASSERT_TRUE(save(path, "x"));
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A rename onto the link's own path would put a plain file in its place and leave the target with
// the old text, so the link has to be resolved first.
TEST(SafeSave, SymlinkStaysSymlink) {
    QTemporaryDir dir;
    const QString target = dir.filePath("target.txt");
    const QString link = dir.filePath("link.txt");
    writeBytes(target, "old\n");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(save(link, "new\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), "new\n");
}

TEST(SafeSave, RelativeSymlinkIntoOtherFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    writeBytes(dir.filePath("sub/t.txt"), "old\n");
    // The link holds sub/t.txt as written, which counts from the folder the link is in, not from
    // the process's working folder.
    ASSERT_EQ(::symlink("sub/t.txt", QFile::encodeName(dir.filePath("l.txt")).constData()), 0);
    ASSERT_TRUE(save(dir.filePath("l.txt"), "new\n"));
    EXPECT_TRUE(QFileInfo(dir.filePath("l.txt")).isSymLink());
    EXPECT_EQ(readBytes(dir.filePath("sub/t.txt")), "new\n");
}

// Renaming a new file over a.txt would leave b.txt on the old inode with the old text, so both
// names must still share one inode afterwards.
TEST(SafeSave, HardLinkStaysHardLink) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    const QString b = dir.filePath("b.txt");
    writeBytes(a, "old\n");
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()), 0);
    ASSERT_TRUE(save(a, "new\n"));
    EXPECT_EQ(readBytes(b), "new\n");
    struct stat sa, sb;
    ::stat(QFile::encodeName(a).constData(), &sa);
    ::stat(QFile::encodeName(b).constData(), &sb);
    EXPECT_EQ(sa.st_ino, sb.st_ino);
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        2);
}

// Each link leads to the other, so following them never reaches a file. The failure names the path
// that was asked for, and the link itself stays.
TEST(SafeSave, LinkLoopIsLeftAlone) {
    QTemporaryDir dir;
    const QByteArray a = QFile::encodeName(dir.filePath("a"));
    const QByteArray b = QFile::encodeName(dir.filePath("b"));
    ASSERT_EQ(::symlink(b.constData(), a.constData()), 0);
    ASSERT_EQ(::symlink(a.constData(), b.constData()), 0);
    Failure failure;
    EXPECT_FALSE(save(dir.filePath("a"), "x", &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Write);
    EXPECT_EQ(failure.path, dir.filePath("a"));
    EXPECT_EQ(failure.reason, QString::fromLocal8Bit(std::strerror(ELOOP)));
    EXPECT_TRUE(QFileInfo(dir.filePath("a")).isSymLink());
}

TEST(SafeSave, FolderIsNotAFile) {
    QTemporaryDir dir;
    Failure failure;
    EXPECT_FALSE(save(dir.path(), "x", &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Write);
    EXPECT_EQ(failure.reason, QString::fromLocal8Bit(std::strerror(EISDIR)));
}

// A write that runs out of room (here a file-size limit) leaves the old file whole.
TEST(SafeSave, FailedWriteKeepsOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    const QString linked = dir.filePath("b.txt");
    const QByteArray old(1000, 'o');
    writeBytes(path, old);
    writeBytes(linked, old);
    // The second name sends this file down the in-place way, while a.txt, with one name, is
    // replaced by a rename; both must survive the same failure.
    const QString second = dir.filePath("b2.txt");
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(second).constData()),
              0);

    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with EFBIG instead.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. At 4096 bytes
    // it lies between the old 1000 and the new 10000: the new content fails partway, yet the old
    // still fits when it is put back.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    Failure failure1, failure2;
    const bool ok1 = save(path, QByteArray(10000, 'n'), &failure1);
    const bool ok2 = save(linked, QByteArray(10000, 'n'), &failure2);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok1);
    EXPECT_EQ(failure1.kind, Failure::Kind::Write);
    EXPECT_EQ(failure1.reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(readBytes(path), old);
    EXPECT_FALSE(ok2); // rewritten in place, then put back
    EXPECT_EQ(readBytes(linked), old);
    // The three names made above and nothing else: a failed write has to clear away its own files
    // too.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        3);
}

// Content given in parts is the parts one after another, by a rename or rewritten in place; a
// failure in a later part keeps the old file whole.
TEST(SafeSave, PartsAreWrittenInOrderOrNotAtAll) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard link: in place" : "by a rename");
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        writeBytes(path, "old\n");
        if (linked) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                             QFile::encodeName(dir.filePath("b.txt")).constData()),
                      0);
        }
        // The empty part must neither end the writing nor add anything, and the NUL is data: 5 + 0
        // + 10 bytes make the 15 expected below. The views in parts don't own their bytes, so
        // these arrays must outlive the call.
        const QByteArray head("head\n"), empty, body("body\0bytes", 10);
        const QByteArrayView parts[] = {head, empty, body};
        ASSERT_TRUE(fileWriteSafe(path, WriteParts(parts), nullptr));
        EXPECT_EQ(readBytes(path), QByteArray("head\nbody\0bytes", 15));

        const QByteArray big(10000, 'n');
        // The 5 bytes of head fit under the limit and big does not, so the failure comes in the
        // second part.
        const QByteArrayView failing[] = {head, big};
        struct rlimit saved;
        ::getrlimit(RLIMIT_FSIZE, &saved);
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        Failure failure;
        const bool ok = fileWriteSafe(path, WriteParts(failing), &failure);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(ok);
        EXPECT_EQ(failure.kind, Failure::Kind::Write);
        EXPECT_EQ(readBytes(path), QByteArray("head\nbody\0bytes", 15));
    }
}

// What cut safe writes leave beside a file is found by the names they give, and nothing else.
TEST(SafeSave, LeftoversOfCutWritesAreFoundByTheirNames) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    // A temporary is a dot, the file's name, .ruvex- and six characters; a backup has backup-
    // before the six. The near misses have eight characters, five, no leading dot, or another
    // file's name, where .in.txtx only begins like .in.txt.
    for (const char* name :
         {"in.txt", ".in.txt.ruvex-a1B2c3", ".in.txt.ruvex-backup-Zz9yY8", ".in.txt.ruvex-toolong1",
          ".in.txt.ruvex-short", "in.txt.ruvex-a1B2c3", ".other.txt.ruvex-a1B2c3",
          ".in.txtx.ruvex-a1B2c3", ".日本.txt.ruvex-q1w2e3"})
        test::writeBytes(at(name), "x");
    const WriteLeftovers left = writeLeftoversOf(at("in.txt"));
    EXPECT_EQ(left.temporaries, QStringList{at(".in.txt.ruvex-a1B2c3")});
    EXPECT_EQ(left.backups, QStringList{at(".in.txt.ruvex-backup-Zz9yY8")});
    // Asked for the folder, the search finds the temporaries of every file in it but not the
    // backup. Both lists are sorted so that the order of the folder's entries doesn't matter.
    QStringList all = folderTemporaries(dir.path());
    all.sort();
    QStringList want{at(".in.txt.ruvex-a1B2c3"), at(".in.txtx.ruvex-a1B2c3"),
                     at(".other.txt.ruvex-a1B2c3"), at(".日本.txt.ruvex-q1w2e3")};
    want.sort();
    EXPECT_EQ(all, want);
    EXPECT_TRUE(writeLeftoversOf(QString()).temporaries.isEmpty());
}

// A backup made by a user who cannot give it the original's owner: the group kept where the
// user is in it, else the group's bits gone; the set-id bits gone; never more readable than the
// original. As root, by a child that becomes nobody.
TEST(SafeSave, BackupOfAnotherOwnersFileNeverWidensTheMode) {
    // Only root can give the original to another owner and then take on a different user's id.
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another owner need root";
    QTemporaryDir dir;
    // QTemporaryDir makes a folder for its owner alone; the child, as nobody, must be able to
    // enter it and create the backup.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    struct Case {
        const char* name;
        gid_t gid;
        mode_t mode;
        mode_t backupMode;
        gid_t backupGid;
    };
    // In the first case 06750 loses its set-id bits and becomes 0750, with the group kept. In the
    // second the child can't give the backup group 0, so it lands in 65534 and the group's read
    // bit goes, 0640 to 0600; otherwise nobody's group could read what was meant for group 0.
    const Case cases[] = {
        {"group-kept", 65534, 06750, 0750, 65534}, // nobody's own group
        {"group-not-ours", 0, 0640, 0600, 65534},
        {"private", 0, 0600, 0600, 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = QFile::encodeName(dir.filePath(QString::fromUtf8(c.name)));
        const QByteArray backup = original + ".orig";
        writeBytes(QFile::decodeName(original), "secret\n");
        // The owner is set before the mode because chown may clear set-id bits.
        ASSERT_EQ(::chown(original.constData(), 0, c.gid), 0);
        ASSERT_EQ(::chmod(original.constData(), c.mode), 0);
        // Giving up root can't be undone, so it happens in a child and the parent stays root for
        // the next case.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The order matters: after setuid the process may no longer change its groups. The
            // extra groups are dropped first, or the child could still be in root's group. It ends
            // by _exit, so the temporary folder's destructor does not run in the child.
            const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 &&
                            ::setuid(65534) == 0 &&
                            backupWriteSafe(backup, original, "secret\n", nullptr);
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Status 1 stands for a failed change of ids as well as for a failed backup.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        struct stat st;
        // lstat looks at the backup itself, not at what a link in its place would lead to.
        ASSERT_EQ(::lstat(backup.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, c.backupGid);
        EXPECT_EQ(st.st_mode & 07777, c.backupMode);
        EXPECT_EQ(readBytes(QFile::decodeName(backup)), "secret\n");
    }
}

} // namespace
