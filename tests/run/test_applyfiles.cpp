#include "run/applyfiles.h"

#include "applyfixture.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace ruvex {
namespace {

using test::PrivateTemp;

using test::Applied;
using test::applyOver;

// The results in the files' order, whichever job ends first; a failing file named with its
// tool's message and left out; a name that would climb out of the output folder refused.
TEST(ApplyRun, OrderFailuresAndTheOutputFolder) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    QDir().mkpath(dir + QStringLiteral("sub"));
    test::writeBytes(dir + QStringLiteral("sub/slow"), "slow\n");
    test::writeBytes(dir + QStringLiteral("fast"), "fast\n");
    test::writeBytes(dir + QStringLiteral("bad"), "bad\n");
    ApplyJob job;
    // The first file's job ends last.
    job.script = "/slow/ { system(\"sleep 0.3\") } /bad/ { print \"no good\" > \"/dev/stderr\"; "
                 "exit 4 } { print toupper($0) }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.jobs = 3;
    job.files = {QFile::encodeName(dir + QStringLiteral("sub/slow")),
                 QFile::encodeName(dir + QStringLiteral("bad")),
                 QFile::encodeName(dir + QStringLiteral("fast"))};
    const Applied standard = applyOver(job);
    EXPECT_EQ(standard.status, ApplySomeFailed);
    EXPECT_EQ(standard.out, "SLOW\nFAST\n");
    EXPECT_EQ(standard.err,
              "ruvex: " + QFile::encodeName(dir).replace(' ', "\\ ") + "bad: no good\n");

    job.output = ApplyJob::Output::Folder;
    job.outputDir = QFile::encodeName(dir + QStringLiteral("out"));
    job.files = {"sub/slow", "sub/../fast"};
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));
    const Applied toFolder = applyOver(job);
    QDir::setCurrent(here);
    EXPECT_EQ(toFolder.status, ApplySomeFailed);
    EXPECT_EQ(test::readBytes(dir + QStringLiteral("out/sub/slow")), "SLOW\n");
    EXPECT_TRUE(toFolder.err.contains("sub/../fast: a name with \"..\"")) << toFolder.err;
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("fast.out")));
    EXPECT_EQ(QDir(dir + QStringLiteral("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"sub"});
}

// A failing tool's message names the script and the file, not the work files.
TEST(ApplyRun, ToolMessagesNameTheScriptAndTheFile) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    test::writeBytes(dir + QStringLiteral("in.txt"), "a\n");
    // The file as the messages name it, as ls -b does (the folder's name has spaces).
    const QByteArray file = QByteArray(QFile::encodeName(dir) + "in.txt").replace(" ", "\\ ");
    const struct {
        QByteArray script;
        QString commandTemplate;
        QByteArray err;
    } cases[] = {
        {"k\n", QStringLiteral("sed -f scr obj > res"),
         "ruvex: " + file + ": sed: file edit.sed line 1: unknown command: `k'\n"},
        {"echo 'no Object.$$$ in Script.$$$' >&2; exit 3\n", QStringLiteral("sh scr > res"),
         "ruvex: " + file + ": no " + file + " in edit.sed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        ApplyJob job;
        job.script = c.script;
        job.scriptName = QStringLiteral("edit.sed");
        job.commandTemplate = c.commandTemplate;
        job.files = {QFile::encodeName(dir + QStringLiteral("in.txt"))};
        const Applied applied = applyOver(job);
        EXPECT_EQ(applied.status, ApplySomeFailed);
        EXPECT_EQ(applied.err, c.err);
    }
}

// Results onto a file as onto a pipe: a file opened for appending (which the kernel's copy
// refuses) gets them as one opened afresh does, after what it held.
TEST(ApplyRun, ResultsOntoAFileAppendedOrNot) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    test::writeBytes(dir + QStringLiteral("one"), "one\n");
    test::writeBytes(dir + QStringLiteral("two"), QByteArray(300000, 'x') + "two\n");
    ApplyJob job;
    job.script = "{ print toupper($0) }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.files = {QFile::encodeName(dir + QStringLiteral("one")),
                 QFile::encodeName(dir + QStringLiteral("two"))};
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "appended" : "afresh");
        const QString path = dir + QStringLiteral("out.txt");
        test::writeBytes(path, "before\n");
        QFile out(path);
        ASSERT_TRUE(
            out.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
        QBuffer err;
        err.open(QIODevice::WriteOnly);
        ApplyRun run(job, &out, &err, false);
        QSignalSpy finished(&run, &ApplyRun::finished);
        run.start();
        ASSERT_TRUE(finished.wait(60000));
        out.close();
        EXPECT_EQ(run.exitStatus(), ApplyAllDone) << err.data();
        EXPECT_TRUE(test::readBytes(path) == (append ? QByteArray("before\n") : QByteArray()) +
                                                 "ONE\n" + QByteArray(300000, 'X') + "TWO\n");
    }
}

// Files by the system's bytes, which QFile's names cannot all reach.
void bytesWrite(const QByteArray& path, const QByteArray& bytes, mode_t mode = 0644) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
    ::close(fd);
}

QByteArray bytesRead(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "(none)";
    QByteArray out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// QDir cannot remove what it cannot name: the folder's contents go by rm, before the folder.
struct EmptiedAfter {
    QString folder;
    ~EmptiedAfter() {
        QProcess::execute(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("rm -rf -- \"$0\"/* \"$0\"/.[!.]*"), folder});
    }
};

bool exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Names that are not UTF-8, or hold a newline, a leading dash or spaces: each file is the one
// named, in place (with its backup), to a folder and to standard output; the decoy that the
// name's U+FFFD reading would reach is left alone; a failure names the file as ls -b does.
TEST(ApplyRun, HostileNamesAreTheFilesNamed) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const EmptiedAfter emptied{folder.appDir()};
    const QByteArray dir = QFile::encodeName(folder.appDir());
    const QByteArrayList names = {"bad\xff.txt", "new\nline", "-dash", " two  spaces "};
    for (const QByteArray& name : names)
        bytesWrite(dir + name, "cat of " + name.toHex() + '\n');
    bytesWrite(dir + "bad\xef\xbf\xbd.txt", "decoy\n");
    bytesWrite(dir + "fail\xfe\n-x", "FAIL\n");
    ApplyJob job;
    job.script = "/FAIL/ { print \"no good\" > \"/dev/stderr\"; exit 3 } { print \">\" $0 }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.baseDir = folder.appDir();
    job.files = names;
    job.files << "fail\xfe\n-x";

    const Applied standard = applyOver(job);
    EXPECT_EQ(standard.status, ApplySomeFailed);
    QByteArray all;
    for (const QByteArray& name : names)
        all += ">cat of " + name.toHex() + '\n';
    EXPECT_EQ(standard.out, all);
    EXPECT_EQ(standard.err, "ruvex: fail\\376\\n-x: no good\n");

    job.output = ApplyJob::Output::Folder;
    job.outputDir = dir + "out \xff";
    const Applied toFolder = applyOver(job);
    EXPECT_EQ(toFolder.status, ApplySomeFailed);
    for (const QByteArray& name : names)
        EXPECT_EQ(bytesRead(dir + "out \xff/" + name), ">cat of " + name.toHex() + '\n') << name;
    EXPECT_FALSE(exists(dir + "out \xff/bad\xef\xbf\xbd.txt"));

    job.output = ApplyJob::Output::InPlace;
    job.suffix = QStringLiteral(".orig");
    const Applied inPlace = applyOver(job);
    EXPECT_EQ(inPlace.status, ApplySomeFailed);
    EXPECT_EQ(inPlace.err, "ruvex: fail\\376\\n-x: no good\n");
    for (const QByteArray& name : names) {
        EXPECT_EQ(bytesRead(dir + name), ">cat of " + name.toHex() + '\n') << name;
        EXPECT_EQ(bytesRead(dir + name + ".orig"), "cat of " + name.toHex() + '\n') << name;
    }
    EXPECT_EQ(bytesRead(dir + "bad\xef\xbf\xbd.txt"), "decoy\n");
    EXPECT_FALSE(exists(dir + "bad\xef\xbf\xbd.txt.orig"));
    EXPECT_EQ(bytesRead(dir + "fail\xfe\n-x"), "FAIL\n");
}

TEST(ShownName, EscapesAsLsB) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"plain.txt", "plain.txt"},
        {"bad\xff.txt", "bad\\377.txt"},
        {"a b\tc\nd", "a\\ b\\tc\\nd"},
        {"back\\slash", "back\\\\slash"},
        {"\x01\x7f", "\\001\\177"},
        {"\xe5\x90\xbe\xe8\xbc\xa9", "\xe5\x90\xbe\xe8\xbc\xa9"}, // 吾輩, whole
        {"\xe5\x90", "\\345\\220"},                               // cut short
        {"\xc0\xaf", "\\300\\257"},                               // overlong
        {"\xed\xa0\x80", "\\355\\240\\200"},                      // a surrogate
        {"-x'$*", "-x'$*"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(shownName(name), shown) << name;
}

// The backup is the original's, as cp -p keeps it: owner, group, mode and times, whatever stood
// under its name before and whatever the umask; a backup left by a replacement that failed is
// named.
TEST(ApplyRun, BackupKeepsTheOriginalsOwnerGroupAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another owner need root";
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QByteArray dir = QFile::encodeName(folder.appDir());
    struct Case {
        const char* name;
        mode_t mode;
        uid_t uid;
        gid_t gid;
    };
    const Case cases[] = {
        {"secret", 0600, 65534, 65534}, {"shared", 0640, 0, 65534}, {"open", 0644, 65534, 0}};
    ApplyJob job;
    job.script = "{ print toupper($0) }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.output = ApplyJob::Output::InPlace;
    job.suffix = QStringLiteral("~");
    for (const Case& c : cases) {
        const QByteArray path = dir + c.name;
        bytesWrite(path, QByteArray(c.name) + '\n');
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        ASSERT_EQ(::chown(path.constData(), c.uid, c.gid), 0);
        const struct utimbuf times { 1000000000, 1000000000 };
        ASSERT_EQ(::utime(path.constData(), &times), 0);
        bytesWrite(path + '~', "an old backup, open to all\n", 0666);
        ASSERT_EQ(::chmod((path + '~').constData(), 0666), 0);
        job.files << path;
    }
    const mode_t umask = ::umask(0);
    const Applied applied = applyOver(job);
    ::umask(umask);
    EXPECT_EQ(applied.status, ApplyAllDone) << applied.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray backup = dir + c.name + '~';
        EXPECT_EQ(bytesRead(backup), QByteArray(c.name) + '\n');
        struct stat st;
        ASSERT_EQ(::lstat(backup.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(st.st_mtime, 1000000000);
    }

    // The replacement cut short by a file-size limit that the job lifts for itself: the
    // original stays, its backup is named.
    const QByteArray small = dir + "small";
    bytesWrite(small, "x\n");
    job.files = {small};
    job.script = "{ for (i = 0; i < 100000; i++) print }\n";
    job.commandTemplate = QStringLiteral("ulimit -S -f unlimited; gawk -f scr obj > res");
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limit = before;
    limit.rlim_cur = 65536;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const Applied cut = applyOver(job);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(cut.status, ApplySomeFailed) << cut.err;
    EXPECT_EQ(bytesRead(small), "x\n") << cut.err;
    EXPECT_EQ(bytesRead(small + '~'), "x\n");
    EXPECT_TRUE(cut.err.contains("(the original is kept as " + shownName(small + '~') + ')'))
        << cut.err;
}

// A symbolic link that stands in the output folder, as a folder on the way or as the file's
// own name, is never written through: that file fails, named, and the others are written.
TEST(ApplyRun, OutputFolderNeverWritesThroughALink) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QByteArray dir = QFile::encodeName(folder.appDir());
    ASSERT_EQ(::mkdir(dir + "in", 0755), 0);
    ASSERT_EQ(::mkdir(dir + "in/sub", 0755), 0);
    ASSERT_EQ(::mkdir(dir + "outside", 0755), 0);
    ASSERT_EQ(::mkdir(dir + "out", 0755), 0);
    for (const char* name : {"in/sub/a", "in/b", "in/c"})
        bytesWrite(dir + name, "new\n");
    bytesWrite(dir + "outside/c", "keep\n");
    ASSERT_EQ(::symlink((dir + "outside").constData(), (dir + "out/sub").constData()), 0);
    ASSERT_EQ(::symlink((dir + "outside/c").constData(), (dir + "out/c").constData()), 0);
    ApplyJob job;
    job.script = "{ print toupper($0) }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.output = ApplyJob::Output::Folder;
    job.outputDir = dir + "out";
    job.baseDir = folder.appDir() + QStringLiteral("in");
    job.files = {"sub/a", "b", "c"};
    const Applied applied = applyOver(job);
    EXPECT_EQ(applied.status, ApplySomeFailed);
    EXPECT_EQ(bytesRead(dir + "out/b"), "NEW\n");
    EXPECT_FALSE(exists(dir + "outside/a"));
    EXPECT_EQ(bytesRead(dir + "outside/c"), "keep\n");
    EXPECT_TRUE(QFileInfo(QFile::decodeName(dir + "out/c")).isSymLink());
    for (const char* name : {"sub/a", "c"})
        EXPECT_TRUE(applied.err.contains(
            "ruvex: " + QByteArray(name) + ": not written: " +
            shownName(dir + "out/" + QByteArray(name).left(name[0] == 's' ? 3 : 1)) +
            " is a symbolic link"))
            << name << applied.err;
}

// What killed runs left is swept by the next and told: a work folder whose owner is gone, with
// the temporaries its journal names beside the files (nothing else it names), and an empty
// folder a kill left before its owner was written; a live run's folder stays.
TEST(ApplyRun, NextRunSweepsWhatAKilledRunLeft) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const EmptiedAfter emptied{folder.appDir()};
    const QByteArray dir = QFile::encodeName(folder.appDir());
    const QByteArray tempDir = QFile::encodeName(temp.path());
    QProcess gone;
    gone.start(QStringLiteral("sleep"), {QStringLiteral("10")});
    ASSERT_TRUE(gone.waitForStarted());
    const QByteArray deadPid = QByteArray::number(gone.processId());
    gone.kill();
    ASSERT_TRUE(gone.waitForFinished());

    const QByteArray killed = tempDir + "/ruvex-apply-Killed";
    ASSERT_EQ(::mkdir(killed.constData(), 0700), 0);
    bytesWrite(killed + "/owner", deadPid + " 12345\n");
    const QByteArray half = dir + ".big2\xff.ruvex-Ab12Cd";
    bytesWrite(half, "half of it");
    bytesWrite(dir + "big2\xff", "the user's\n");
    bytesWrite(killed + "/temporaries",
               half + '\0' + dir + "big2\xff" + '\0' + dir + ".never.ruvex-Zz99Yy" + '\0');
    const QByteArray empty = tempDir + "/ruvex-apply-Empty0";
    ASSERT_EQ(::mkdir(empty.constData(), 0700), 0);
    const struct utimbuf old { ::time(nullptr) - 3600, ::time(nullptr) - 3600 };
    ASSERT_EQ(::utime(empty.constData(), &old), 0);
    const QByteArray live = tempDir + "/ruvex-apply-Live00";
    ASSERT_EQ(::mkdir(live.constData(), 0700), 0);
    bytesWrite(live + "/owner", QByteArray::number(::getpid()) + '\n');

    bytesWrite(dir + "one", "one\n");
    ApplyJob job;
    job.script = "{ print toupper($0) }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.files = {dir + "one"};
    const Applied applied = applyOver(job);
    EXPECT_EQ(applied.status, ApplyAllDone);
    EXPECT_EQ(applied.out, "ONE\n");
    QByteArrayList told = applied.err.split('\n');
    told.removeAll(QByteArray());
    std::sort(told.begin(), told.end());
    QByteArrayList expected;
    for (const QByteArray& path : {half, killed, empty})
        expected << "ruvex: removed what a run that was killed left: " + shownName(path);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(told, expected);
    EXPECT_FALSE(exists(half));
    EXPECT_FALSE(exists(killed));
    EXPECT_FALSE(exists(empty));
    EXPECT_EQ(bytesRead(dir + "big2\xff"), "the user's\n");
    EXPECT_TRUE(exists(live + "/owner"));
    // This run's own folder went with it.
    EXPECT_EQ(
        QDir(temp.path())
            .entryList({QStringLiteral("ruvex-apply-*")}, QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{"ruvex-apply-Live00"});
}

} // namespace
} // namespace ruvex

namespace ruvex {
namespace {

// A chain runs over each file as one pipeline; a file whose step fails is named with the step,
// its script and its own message, the others' results written.
TEST(ApplyRun, ChainOverEachFile) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    test::writeBytes(dir + u"a"_qs, "cat 1\ndog 2\ncat 3\n");
    test::writeBytes(dir + u"b"_qs, "cat x\n");
    test::writeBytes(dir + u"c"_qs, "cat 5\r\n");
    ApplyJob job;
    job.chain.steps = {{u"SED"_qs, "s/cat/CAT/\n", dir + u"one.sed"_qs},
                       {u"GAWK"_qs,
                        "$2 !~ /^[0-9]+\\r?$/ { print \"bad\" > \"/dev/stderr\"; exit 3 }\n"
                        "{ print $2, $1 }\n",
                        dir + u"two.awk"_qs},
                       {u"GREP"_qs, "CAT\n", QString()}};
    job.templates = {u"sed -f scr obj > res"_qs, u"gawk -f scr obj > res"_qs,
                     u"grep com obj > res"_qs};
    job.files = {QFile::encodeName(dir + u"a"_qs), QFile::encodeName(dir + u"b"_qs),
                 QFile::encodeName(dir + u"c"_qs)};
    const Applied standard = applyOver(job);
    EXPECT_EQ(standard.status, ApplySomeFailed);
    EXPECT_EQ(standard.out, "1 CAT\n3 CAT\n5\r CAT\n");
    EXPECT_EQ(standard.err, "ruvex: " + QFile::encodeName(dir).replace(' ', "\\ ") +
                                "b: step 2: bad (exit status 3)\n");

    // In place: the failing file stays as it was.
    job.output = ApplyJob::Output::InPlace;
    const Applied inPlace = applyOver(job);
    EXPECT_EQ(inPlace.status, ApplySomeFailed);
    EXPECT_EQ(test::readBytes(dir + u"a"_qs), "1 CAT\n3 CAT\n");
    EXPECT_EQ(test::readBytes(dir + u"b"_qs), "cat x\n");

    // A first step whose tool reads its file is given the user's; one that writes it, a copy.
    test::writeBytes(dir + u"d"_qs, "cat 7\n");
    job.output = ApplyJob::Output::Standard;
    job.files = {QFile::encodeName(dir + u"d"_qs)};
    for (const QString& first :
         {u"sed -f scr obj > res"_qs, u"sed -i -f scr obj && cat obj > res"_qs}) {
        SCOPED_TRACE(first.toStdString());
        job.templates[0] = first;
        const Applied one = applyOver(job);
        EXPECT_EQ(one.status, 0);
        EXPECT_EQ(one.out, "7 CAT\n");
        EXPECT_EQ(test::readBytes(dir + u"d"_qs), "cat 7\n");
    }
}

} // namespace
} // namespace ruvex
