#include "run/workfolder.h"

#include "run/cases.h"
#include "run/casesrun.h"
#include "run/scriptrun.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <QProcess>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

namespace ruvex {
namespace {

struct Case {
    const char* name;
    const char* templ;
    QByteArray script;
    QByteArray object;
};

// Scripts that a shell or GNU parallel would take for their own if they were ever written into
// a job's text: the work files' "$$$", quotes, backslashes, a line end, parallel's replacement
// strings; and bytes a shell variable cannot hold as they are (a NUL, no final line end).
const Case Cases[] = {
    {"Hostile", "sed -f scr obj > res", "s/cat/{} {#} {.} $$$ \"'\\\\ `x`/g\ns/^/>/\n",
     "a cat\r\ncat\n"},
    {"NoFinalLineEnd", "sed -f scr obj > res", "s/a/\\n/g", "aaa"},
    {"Nul", "cat scr obj > res", QByteArray("x\0\\0001\n\n", 9), QByteArray("\0z\xff", 3)},
    {"FirstLineInTheCommand", "grep com obj > res", "'b {} c'\n", "a\nb {} c\n$HOME b c\n"},
    {"Japanese", "gawk -f scr obj > res", "{ print $2 \"・\" $1 }\n", "日本 語\n"},
};

QByteArray panelResult(const Case& c) {
    test::ProgramFolder folder;
    PlainBatchWaiter waiter;
    const RunOutcome run = scriptRun(
        RunInput{folder.appDir(), c.script, c.object, QString::fromLatin1(c.templ)}, waiter);
    EXPECT_TRUE(run.batch.started);
    return test::readBytes(folder.file(QString::fromLatin1(ResultWorkName)));
}

// The remote job (jobs/rjob.sh) as parallel runs it on a host: in parallel's folder for the job,
// its input sent under a name of the user's, the script and the batch line in its environment
// as jobs/hosts.sh puts them there.
QByteArray remoteJobResult(const Case& c, QByteArray* said) {
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    const QByteArray input = "-in {} $$$ \"'\n.txt";
    test::writeBytes(dir + QFile::decodeName(input), c.object);
    EXPECT_TRUE(jobScriptWrite(RemoteJobScript, workPath(dir, RemoteJobScript)));
    test::writeBytes(workPath(dir, RemoteScriptArgumentName), printfArgument(c.script));
    test::writeBytes(workPath(dir, RemoteBatchArgumentName),
                     printfArgument(workBatch(QString::fromLatin1(c.templ), c.script)));
    QProcess sh;
    sh.setWorkingDirectory(dir);
    sh.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"),
              QStringLiteral("RUVEX_SCRIPT=$(cat script.b) RUVEX_BATCH=$(cat batch.b) "
                             "exec sh -c \"$(cat rjob.sh)\" sh 7 \"$1\""),
              QStringLiteral("sh"), QFile::decodeName(input)});
    EXPECT_TRUE(sh.waitForFinished(30000));
    EXPECT_EQ(sh.exitCode(), 0);
    *said = sh.readAllStandardOutput();
    return test::readBytes(dir + QFile::decodeName(input + ".ruvex-out"));
}

QByteArray caseWorkerResult(const Case& c) {
    const test::PrivateTemp temp;
    const QByteArray cases = QFile::encodeName(temp.path()) + "/s.cases";
    EXPECT_TRUE(QDir().mkpath(QFile::decodeName(cases)));
    test::writeBytes(QFile::decodeName(cases + "/c.in"), c.object);
    CasesRun run({{c.script, QString::fromLatin1(c.templ), caseFilesOf(cases, "c")}}, 1,
                 temp.path());
    QByteArray result;
    bool finished = false;
    QObject::connect(&run, &CasesRun::caseDone,
                     [&](qsizetype, const CaseOutcome& o) { result = o.result; });
    QObject::connect(&run, &CasesRun::finished, [&] { finished = true; });
    QByteArray why;
    EXPECT_TRUE(run.start(&why)) << why.constData();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    return result;
}

// The job scripts the program carries give the panel's result byte for byte, whatever the
// script and the input's name hold.
TEST(JobScripts, GiveThePanelsResultByteForByte) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        const QByteArray panel = panelResult(c);
        QByteArray said;
        EXPECT_EQ(remoteJobResult(c, &said), panel);
        EXPECT_EQ(said, "7 0\n");
        EXPECT_EQ(caseWorkerResult(c), panel);
    }
}

// A job script's text never holds a replacement string of GNU parallel's: parallel reads the
// remote job's text as a command word.
TEST(JobScripts, TheRemoteJobPassesThroughParallelUnchanged) {
    const QByteArray job = jobScript(RemoteJobScript);
    ASSERT_FALSE(job.isEmpty());
    QProcess parallel;
    parallel.start(QStringLiteral("parallel"),
                   {QStringLiteral("--will-cite"), QStringLiteral("-q"), QStringLiteral("sh"),
                    QStringLiteral("-c"), QStringLiteral("printf %s \"$1\""), QStringLiteral("sh"),
                    QString::fromUtf8(job), QStringLiteral(":::"), QStringLiteral("x")});
    if (!parallel.waitForStarted())
        GTEST_SKIP() << "no GNU parallel";
    ASSERT_TRUE(parallel.waitForFinished(30000));
    EXPECT_EQ(parallel.readAllStandardOutput(), job);
}

// A killed run's folder is swept whoever has its id since; a live run's is kept. For --test's
// folders by its own sweep, for --apply's by the one it calls.
TEST(RunFoldersSweep, AnIdGivenAgainKeepsNoDeadRunsFolder) {
    const test::PrivateTemp temp;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const QByteArray self = QByteArray::number(::getpid());
    struct Owner {
        const char* name;
        QByteArray line;
        bool kept;
    };
    const Owner owners[] = {
        {"live", runOwnerLine(), true},
        {"alive", self + '\n', true}, // an owner file without a start: by its id alone
        {"reused", self + " 1\n", false},
        {"dead", QByteArray::number(child) + ' ' + runOwnerLine().split(' ').value(1), false},
    };
    const std::pair<QString, std::function<void()>> sweeps[] = {
        {QStringLiteral("ruvex-test-"), [&] { casesRunLeftoversSweep(temp.path()); }},
        {QStringLiteral("ruvex-apply-"), [] { runFoldersSweep(QStringLiteral("ruvex-apply-")); }},
    };
    for (const auto& [prefix, sweep] : sweeps) {
        for (const Owner& o : owners) {
            const QString folder = temp.path() + u'/' + prefix + QString::fromLatin1(o.name);
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/1")));
            test::writeBytes(workPath(folder, OwnerName), o.line);
        }
        sweep();
        for (const Owner& o : owners) {
            SCOPED_TRACE(prefix.toStdString() + o.name);
            EXPECT_EQ(QFileInfo::exists(temp.path() + u'/' + prefix + QString::fromLatin1(o.name)),
                      o.kept);
        }
    }
}

} // namespace
} // namespace ruvex
