#include "run/applyfiles.h"

#include "applyfixture.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {
namespace {

using test::PrivateTemp;

using test::Applied;
using test::applyOver;

QStringList hidden(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*.ruvex-*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// The three ways a job runs (the tool started as its words, sh temp.bat with the tool's output
// as its own, the panel's batch writing res itself), in every output mode: byte-exact results
// in the files' order though the first file's job ends last, a failing file named and left
// alone among good ones, no temporary and no work folder left.
TEST(ApplyPool, OrderAndFailuresInEveryWayAndMode) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    // The first file's job ends last; "bad" fails; CR LF, a NUL and no last line end kept.
    const QByteArray script = "/slow/ { system(\"sleep 0.4\") }\n"
                              "/bad/ { print \"no good\" > \"/dev/stderr\"; exit 4 }\n"
                              "{ printf \"%s|\", toupper($0) }\n";
    const QByteArrayList bytes = {"slow\r\n", QByteArray("a\0b\nc", 5), "bad\n", "fast\n"};
    const QByteArrayList names = {"slow", "nul", "bad", "fast"};
    const struct {
        const char* way;
        QString commandTemplate;
    } ways[] = {
        {"words", QStringLiteral("gawk -f scr obj > res")},
        {"sh, own output", QStringLiteral("env gawk -f scr obj > res")},
        {"sh, res", QStringLiteral("cat obj | gawk -f scr > res")},
    };
    const QByteArray expected("SLOW\r|A\0B|C|FAST|", 17);
    for (const auto& way : ways) {
        for (const auto output :
             {ApplyJob::Output::Standard, ApplyJob::Output::Folder, ApplyJob::Output::InPlace}) {
            SCOPED_TRACE(std::string(way.way) + " " + std::to_string(int(output)));
            const QString in = dir + QStringLiteral("in/");
            QDir(in).removeRecursively();
            QDir(dir + QStringLiteral("out")).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(in));
            ApplyJob job;
            job.script = script;
            job.commandTemplate = way.commandTemplate;
            job.jobs = 4;
            job.output = output;
            job.outputDir = QFile::encodeName(dir + QStringLiteral("out"));
            job.baseDir = in;
            for (qsizetype i = 0; i < names.size(); ++i) {
                test::writeBytes(in + QString::fromLatin1(names[i]), bytes[i]);
                job.files << names[i];
            }
            const Applied applied = applyOver(job);
            EXPECT_EQ(applied.status, ApplySomeFailed);
            EXPECT_EQ(applied.err, "ruvex: bad: no good\n");
            // A window may hold a run long after its end: its folder goes at the end.
            EXPECT_EQ(applied.folders, QStringList());
            QByteArray got;
            if (output == ApplyJob::Output::Standard) {
                got = applied.out;
            } else {
                const QString at =
                    output == ApplyJob::Output::Folder ? dir + QStringLiteral("out/") : in;
                for (const char* name : {"slow", "nul", "fast"})
                    got += test::readBytes(at + QString::fromLatin1(name));
                EXPECT_TRUE(hidden(at).isEmpty()) << hidden(at).join(u' ').toStdString();
                EXPECT_FALSE(QFile::exists(dir + QStringLiteral("out/bad")));
            }
            EXPECT_EQ(got, expected);
            EXPECT_EQ(test::readBytes(in + QStringLiteral("bad")), "bad\n");
        }
    }
}

// Each job has a work folder of its own, as the panel's: what one job's tool left in its folder
// is never seen by a later job's (a folder is handed on only once it holds only its own files).
TEST(ApplyPool, AJobNeverSeesWhatAnEarlierOneLeft) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    ApplyJob job;
    job.script = "BEGIN { while ((getline l < \"left.txt\") > 0) print \"left:\", l }\n"
                 "{ print; print > \"left.txt\" }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.jobs = 1;
    job.baseDir = dir;
    for (const char* name : {"a", "b", "c"}) {
        test::writeBytes(dir + QString::fromLatin1(name), QByteArray(name) + '\n');
        job.files << name;
    }
    const Applied applied = applyOver(job);
    EXPECT_EQ(applied.status, ApplyAllDone) << applied.err;
    EXPECT_EQ(applied.out, "a\nb\nc\n");
}

// The processes that carry this process's marks and have not ended, from /proc.
QList<qint64> ownRunning() {
    QList<qint64> found;
    const QByteArray mine = ':' + QByteArray::number(::getpid()) + ':';
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile environ(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        const QByteArray vars = '\0' + environ.readAll() + '\0';
        const qsizetype at = vars.indexOf(QByteArray("\0RUVEX_RUN=", 11));
        if (at < 0 || !vars.mid(at + 1, vars.indexOf('\0', at + 1) - at - 1).contains(mine))
            continue;
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        if (line.mid(line.lastIndexOf(')') + 2, 1) != "Z")
            found << pid.toLongLong();
    }
    return found;
}

// Stop (SIGINT, SIGTERM) while every job runs a tool that would go on for ever, one of them
// having left its group (setsid): no process of the run is left once finished() is told, each
// file is named as stopped and stays as it was, no temporary beside it.
TEST(ApplyPool, StopEndsEveryJob) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    ApplyJob job;
    job.script = "{ system(\"setsid sleep 1000 & sleep 1000\") } { print }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.output = ApplyJob::Output::InPlace;
    job.jobs = 3;
    for (int i = 1; i <= 5; ++i) {
        const QString file = dir + QStringLiteral("f%1").arg(i);
        test::writeBytes(file, "f\n");
        job.files << QFile::encodeName(file);
    }
    ASSERT_TRUE(ownRunning().isEmpty());
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ApplyRun run(job, &out, &err, false);
    QSignalSpy finished(&run, &ApplyRun::finished);
    run.start();
    // Three jobs, each a gawk, a sh and two sleeps.
    ASSERT_TRUE(QTest::qWaitFor([] { return ownRunning().size() >= 12; }, 20000))
        << ownRunning().size();
    const QList<qint64> running = ownRunning();
    run.stop();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(run.exitStatus(), ApplySomeFailed);
    // Each of them gone (or ended, waiting to be collected), by its id.
    const auto gone = [&running] {
        const QList<qint64> left = ownRunning();
        return std::none_of(running.begin(), running.end(),
                            [&left](qint64 pid) { return left.contains(pid); });
    };
    EXPECT_TRUE(QTest::qWaitFor(gone, 5000)) << ownRunning().size();
    EXPECT_EQ(run.counts().notRun, 5);
    EXPECT_EQ(err.data().count("stopped"), 5) << err.data().toStdString();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(test::readBytes(dir + QStringLiteral("f%1").arg(i)), "f\n");
    EXPECT_TRUE(hidden(dir).isEmpty()) << hidden(dir).join(u' ').toStdString();
}

// A full disk (here a file-size limit, which the tool meets as it writes into the temporary
// beside the file): the file that does not fit is named, its original stays whole, no
// temporary and no backup are left; the file that fits is done.
TEST(ApplyPool, FullDiskLeavesTheOriginalAndNoTemporary) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    const QByteArray big(100000, 'c');
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    for (const auto output : {ApplyJob::Output::InPlace, ApplyJob::Output::Folder}) {
        for (const QString& suffix : {QString(), QStringLiteral(".orig")}) {
            if (output == ApplyJob::Output::Folder && !suffix.isEmpty())
                continue;
            SCOPED_TRACE(int(output));
            SCOPED_TRACE(suffix.toStdString());
            QDir(dir + QStringLiteral("out")).removeRecursively();
            test::writeBytes(dir + QStringLiteral("big"), big);
            test::writeBytes(dir + QStringLiteral("small"), "cat\n");
            ApplyJob job;
            job.script = "s/c/d/g\n";
            job.commandTemplate = QStringLiteral("sed -f scr obj > res");
            job.output = output;
            job.suffix = suffix;
            job.outputDir = QFile::encodeName(dir + QStringLiteral("out"));
            job.baseDir = dir;
            job.files = {"big", "small"};
            struct rlimit limit = before;
            limit.rlim_cur = 65536;
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            const Applied applied = applyOver(job);
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
            EXPECT_EQ(applied.status, ApplySomeFailed);
            EXPECT_TRUE(applied.err.startsWith("ruvex: big: sed: ")) << applied.err;
            EXPECT_EQ(applied.err.count('\n'), 1) << applied.err;
            EXPECT_TRUE(test::readBytes(dir + QStringLiteral("big")) == big);
            const QString at =
                output == ApplyJob::Output::Folder ? dir + QStringLiteral("out/") : dir;
            EXPECT_EQ(test::readBytes(at + QStringLiteral("small")), "dat\n");
            EXPECT_FALSE(QFile::exists(at + QStringLiteral("big.orig")));
            if (output == ApplyJob::Output::Folder) {
                EXPECT_FALSE(QFile::exists(at + QStringLiteral("big")));
            }
            EXPECT_TRUE(hidden(at).isEmpty()) << hidden(at).join(u' ').toStdString();
            QFile::remove(dir + QStringLiteral("small.orig"));
        }
    }
}

// The user's file goes to a tool that only reads it as itself ("$1": sed's F names it); a
// template or a program that could write its input works on a copy: the user's file is left
// as it was, and the names are the work file's as in the panel.
TEST(ApplyPool, ObjectCopiedOnlyWhereTheTemplateCanWriteIt) {
    const PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    const QString file = dir + QStringLiteral("in.txt");
    const QByteArray path = QFile::encodeName(file);
    const struct {
        QByteArray script;
        QString commandTemplate;
        QByteArray out;
    } cases[] = {
        {"1F\n", QStringLiteral("sed -f scr obj > res"), path + "\nabc\n"},
        {"1F\n", QStringLiteral("env sed -f scr obj > res"), "Object.$$$\nabc\n"},
        {"s/a/X/\n", QStringLiteral("sed -i -f scr obj && cat obj > res"), "Xbc\n"},
        {"s/a/X/\n1F\n", QStringLiteral("sed -n -i -f scr obj > res"), ""},
        {"{ print FILENAME }\n", QStringLiteral("gawk -f scr obj > res"), "Object.$$$\n"},
        {"{ print $0 > FILENAME }\n", QStringLiteral("gawk -f scr obj > res"), ""},
        {"BEGIN { print ARGV[1] }\n", QStringLiteral("gawk -f scr obj > res"), "Object.$$$\n"},
        {"a\n", QStringLiteral("grep com obj > res"), "abc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandTemplate.toStdString() + " " + c.script.toStdString());
        test::writeBytes(file, "abc\n");
        ApplyJob job;
        job.script = c.script;
        job.commandTemplate = c.commandTemplate;
        job.files = {path};
        const Applied applied = applyOver(job);
        EXPECT_EQ(applied.status, ApplyAllDone) << applied.err;
        EXPECT_EQ(applied.out, c.out);
        EXPECT_EQ(test::readBytes(file), "abc\n");
    }
}

// What the template is read as: the batch, whether the tool's output is the job's own and
// whether the file goes as itself, and the words started without a shell.
TEST(ApplyBatchMake, ReadsOnlyPlainCommands) {
    const QByteArray obj = "'Object.$$$'";
    const struct {
        QString commandTemplate;
        QByteArray script;
        QByteArray text;
        bool standard;
        bool byPath;
        QByteArrayList command;
    } cases[] = {
        {QStringLiteral("sed -f scr obj > res"),
         "p\n",
         "sed -f 'Script.$$$' \"$1\"\n",
         true,
         true,
         {"sed", "-f", "Script.$$$", "\x01"}},
        {QStringLiteral("sed -nf scr obj >res"),
         "p\n",
         "sed -nf 'Script.$$$' \"$1\"\n",
         true,
         true,
         {"sed", "-nf", "Script.$$$", "\x01"}},
        {QStringLiteral("sed -i -f scr obj > res"),
         "p\n",
         "sed -i -f 'Script.$$$' " + obj + "\n",
         true,
         false,
         {"sed", "-i", "-f", "Script.$$$", "Object.$$$"}},
        {QStringLiteral("sed --in-place -f scr obj > res"),
         "p\n",
         "sed --in-place -f 'Script.$$$' " + obj + "\n",
         true,
         false,
         {"sed", "--in-place", "-f", "Script.$$$", "Object.$$$"}},
        {QStringLiteral("gawk -i inplace -f scr obj > res"),
         "1\n",
         "gawk -i inplace -f 'Script.$$$' " + obj + "\n",
         true,
         false,
         {"gawk", "-i", "inplace", "-f", "Script.$$$", "Object.$$$"}},
        {QStringLiteral("gawk -f scr obj > res"),
         "@include \"x\"\n",
         "gawk -f 'Script.$$$' " + obj + "\n",
         true,
         false,
         {"gawk", "-f", "Script.$$$", "Object.$$$"}},
        {QStringLiteral("grep com obj > res"),
         "-e 'a b' -i\n",
         "grep -e 'a b' -i \"$1\"\n",
         true,
         true,
         {"grep", "-e", "a b", "-i", "\x01"}},
        // The script's first line as shell text, a pipe, a redirection elsewhere, quotes
        // around obj, an expansion: the panel's batch, on a copy.
        {QStringLiteral("grep com obj > res"),
         "a; rm x\n",
         "grep a; rm x " + obj + " > 'Result.$$$'\n",
         false,
         false,
         {}},
        {QStringLiteral("grep com obj > res"),
         "\"$HOME\"\n",
         "grep \"$HOME\" " + obj + " > 'Result.$$$'\n",
         false,
         false,
         {}},
        {QStringLiteral("cat obj | sed -f scr > res"),
         "p\n",
         "cat " + obj + " | sed -f 'Script.$$$' > 'Result.$$$'\n",
         false,
         false,
         {}},
        {QStringLiteral("sed -f scr obj 2>res"),
         "p\n",
         "sed -f 'Script.$$$' " + obj + " 2>'Result.$$$'\n",
         false,
         false,
         {}},
        {QStringLiteral("sed -f scr \"obj\" > res"),
         "p\n",
         "sed -f 'Script.$$$' \"" + obj + "\" > 'Result.$$$'\n",
         false,
         false,
         {}},
        {QStringLiteral("sed -f scr obj"),
         "p\n",
         "sed -f 'Script.$$$' " + obj + "\n",
         false,
         false,
         {}},
        // Another tool: its output is still the job's own, on a copy, through the shell.
        {QStringLiteral("sort obj > res"), "", "sort " + obj + "\n", true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandTemplate.toStdString() + " / " + c.script.toStdString());
        const ApplyBatch batch = applyBatchMake(c.commandTemplate, c.script);
        EXPECT_EQ(batch.text, c.text);
        EXPECT_EQ(batch.outputIsStandard, c.standard);
        EXPECT_EQ(batch.objectByPath, c.byPath);
        EXPECT_EQ(batch.command, c.command);
    }
}

} // namespace
} // namespace ruvex
