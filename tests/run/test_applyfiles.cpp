#include "run/applyfiles.h"

#include "runfixture.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>

namespace ruvex {
namespace {

struct Applied {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Applied applyOver(ApplyJob job) {
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ApplyRun run(std::move(job), &out, &err, false);
    QSignalSpy finished(&run, &ApplyRun::finished);
    run.start();
    if (!finished.wait(60000))
        return {};
    return {run.exitStatus(), out.data(), err.data()};
}

// The results in the files' order, whichever job ends first; a failing file named with its
// tool's message and left out; a name that would climb out of the output folder refused.
TEST(ApplyRun, OrderFailuresAndTheOutputFolder) {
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
    job.files = {dir + QStringLiteral("sub/slow"), dir + QStringLiteral("bad"),
                 dir + QStringLiteral("fast")};
    const Applied standard = applyOver(job);
    EXPECT_EQ(standard.status, ApplySomeFailed);
    EXPECT_EQ(standard.out, "SLOW\nFAST\n");
    EXPECT_EQ(standard.err, "ruvex: " + QFile::encodeName(dir) + "bad: no good\n");

    job.output = ApplyJob::Output::Folder;
    job.outputDir = dir + QStringLiteral("out");
    job.files = {QStringLiteral("sub/slow"), QStringLiteral("sub/../fast")};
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
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    test::writeBytes(dir + QStringLiteral("in.txt"), "a\n");
    const QByteArray file = QFile::encodeName(dir) + "in.txt";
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
        job.files = {dir + QStringLiteral("in.txt")};
        const Applied applied = applyOver(job);
        EXPECT_EQ(applied.status, ApplySomeFailed);
        EXPECT_EQ(applied.err, c.err);
    }
}

// Results onto a file as onto a pipe: a file opened for appending (which the kernel's copy
// refuses) gets them as one opened afresh does, after what it held.
TEST(ApplyRun, ResultsOntoAFileAppendedOrNot) {
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    test::writeBytes(dir + QStringLiteral("one"), "one\n");
    test::writeBytes(dir + QStringLiteral("two"), QByteArray(300000, 'x') + "two\n");
    ApplyJob job;
    job.script = "{ print toupper($0) }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.files = {dir + QStringLiteral("one"), dir + QStringLiteral("two")};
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

} // namespace
} // namespace ruvex
