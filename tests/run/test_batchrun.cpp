#include "run/batchrun.h"
#include "run/processgroup.h"

#include "runfixture.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace ruvex {
namespace {

class BatchRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // Writes the batch file by hand, so that these tests need nothing but the shell.
    BatchOutcome run(const QByteArray& batch, BatchWaiter&& waiter = PlainBatchWaiter()) {
        test::writeBytes(folder.file(u"temp.bat"_qs), batch);
        return batchRun(folder.appDir(), u"temp.bat"_qs, waiter);
    }
    test::ProgramFolder folder;
};

TEST_F(BatchRunTest, KeepsMergedOutputAndExitStatus) {
    struct Case {
        QByteArray batch;
        int exitStatus;
        QByteArray console;
    } const cases[] = {
        {"echo out; echo err >&2; echo out2\n", 0, "out\nerr\nout2\n"},
        {"exit 3\n", 3, ""},
        {"\n", 0, ""},
        {"pwd\n", 0, QDir(folder.appDir()).canonicalPath().toUtf8() + "\n"},
        // Standard input is the null device: a tool that reads it sees its end at once.
        {"cat; echo read-done\n", 0, "read-done\n"},
        {"kill -KILL $$\n", 128 + SIGKILL, ""},
    };
    const QString cwd = QDir::currentPath();
    for (const auto& c : cases) {
        const BatchOutcome out = run(c.batch);
        EXPECT_TRUE(out.started) << c.batch.constData();
        EXPECT_FALSE(out.stopped);
        EXPECT_EQ(out.exitStatus, c.exitStatus) << c.batch.constData();
        EXPECT_EQ(out.console, c.console) << c.batch.constData();
        EXPECT_FALSE(out.consoleTruncated);
        EXPECT_TRUE(test::groupGone(out.processId));
        EXPECT_EQ(QDir::currentPath(), cwd);
    }
}

TEST_F(BatchRunTest, MissingToolGives127AndItsMessage) {
    const BatchOutcome out = run("ruvex-no-such-tool -f x\n");
    EXPECT_EQ(out.exitStatus, 127);
    EXPECT_TRUE(out.console.contains("ruvex-no-such-tool")) << out.console.constData();
    EXPECT_TRUE(out.console.contains("not found")) << out.console.constData();
}

TEST_F(BatchRunTest, FloodOnStderrKeepsOnlyTheTail) {
    const BatchOutcome out = run("head -c 100000000 /dev/zero >&2; echo last-line >&2\n");
    EXPECT_EQ(out.exitStatus, 0);
    EXPECT_TRUE(out.consoleTruncated);
    ASSERT_EQ(out.console.size(), BatchProcess::ConsoleLimit);
    EXPECT_TRUE(out.console.endsWith(QByteArray("\0\0last-line\n", 12)));
}

// A bounded run is ended by the limit it hits, and the outcome tells which; the same batch
// unbounded runs to its end.
TEST_F(BatchRunTest, LimitsEndABoundedRunAndTellWhich) {
    constexpr qint64 mib = qint64(1) << 20;
    const struct {
        const char* what;
        RunLimits limits;
        QByteArray batch;
        LimitHit hit;
        qint64 outSize; // of the file "out" it writes; -1: none
    } cases[] = {
        {"gawk past the address space",
         {256 * mib, 0, 0},
         "gawk 'BEGIN { x = sprintf(\"%*s\", 1e9, \"\") }'\n",
         LimitHit::Memory,
         -1},
        {"grep -f /dev/zero",
         {256 * mib, 0, 0},
         "echo a | grep -f /dev/zero\n",
         LimitHit::Memory,
         -1},
        {"a file past the output",
         {0, 4096, 0},
         "head -c 100000 /dev/zero > out\n",
         LimitHit::Output,
         4096},
        {"unbounded", {}, "head -c 100000 /dev/zero > out\n", LimitHit::None, 100000},
        {"CPU time", {0, 0, 1}, "while :; do :; done\n", LimitHit::Cpu, -1},
        {"a failure of its own",
         {256 * mib, 4096, 1},
         "echo 'cannot open'; exit 3\n",
         LimitHit::None,
         -1},
        {"the words of a success",
         {256 * mib, 0, 0},
         "echo 'cannot allocate memory'\n",
         LimitHit::None,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder.file(u"out"_qs));
        test::writeBytes(folder.file(u"temp.bat"_qs), c.batch);
        PlainBatchWaiter waiter;
        const BatchOutcome out = batchRun(folder.appDir(), u"temp.bat"_qs, waiter, c.limits);
        ASSERT_TRUE(out.started);
        EXPECT_FALSE(out.stopped);
        EXPECT_EQ(batchLimitHit(out), c.hit) << out.exitStatus << " " << out.console.constData();
        EXPECT_EQ(QFileInfo(folder.file(u"out"_qs)).exists()
                      ? QFileInfo(folder.file(u"out"_qs)).size()
                      : -1,
                  c.outSize);
        EXPECT_TRUE(test::groupGone(out.processId));
    }
    // Never more than half the machine's memory, nor more than 2 GiB.
    EXPECT_LE(boundedRunMemory(), qint64(2) << 30);
    EXPECT_GT(boundedRunMemory(), 0);
}

TEST_F(BatchRunTest, StartFailureIsReported) {
    PlainBatchWaiter waiter;
    const BatchOutcome out =
        batchRun(folder.appDir() + u"no such folder/"_qs, u"temp.bat"_qs, waiter);
    EXPECT_FALSE(out.started);
    EXPECT_FALSE(out.error.isEmpty());
}

// Stop ends the whole group: the shell, its tool, a grandchild that ignores SIGTERM (which
// outlives the shell and needs SIGKILL), and a shell that ignores SIGTERM itself.
TEST_F(BatchRunTest, StopEndsEveryProcessOfTheGroup) {
    const struct {
        QByteArray batch;
        int sleeps; // running once the batch is under way
    } cases[] = {
        {"sleep 1000\n", 1},
        {"sh -c 'trap \"\" TERM; sleep 1000'\n", 1},
        {"trap '' TERM; sleep 1000\n", 1},
        {"sleep 1000 & sleep 1000\n", 2},
    };
    for (const auto& [batch, sleeps] : cases) {
        test::StopWhenRunningWaiter waiter("sleep", sleeps);
        test::writeBytes(folder.file(u"temp.bat"_qs), batch);
        const BatchOutcome out = batchRun(folder.appDir(), u"temp.bat"_qs, waiter);
        EXPECT_TRUE(waiter.reached()) << batch.constData();
        EXPECT_TRUE(out.started);
        EXPECT_TRUE(out.stopped);
        EXPECT_GT(out.exitStatus, 128) << batch.constData();
        EXPECT_TRUE(test::groupGone(out.processId)) << batch.constData();
    }
}

// A background job that the batch leaves behind ends with the run, also when it still holds the
// console pipe.
TEST_F(BatchRunTest, NothingOutlivesTheRun) {
    const QByteArray batches[] = {
        "sleep 1000 > /dev/null & echo done\n",
        "sleep 1000 & echo done\n",
        "trap '' TERM; sleep 1000 & echo done\n",
    };
    for (const auto& batch : batches) {
        const BatchOutcome out = run(batch);
        EXPECT_EQ(out.exitStatus, 0);
        EXPECT_EQ(out.console, "done\n");
        EXPECT_TRUE(test::groupGone(out.processId)) << batch.constData();
    }
}

// A process that leaves the batch's group (setsid, a double fork) is still the run's: it ends
// with the run, whether the batch ends by itself or is stopped.
TEST_F(BatchRunTest, NothingThatLeftTheGroupOutlivesTheRun) {
    const struct {
        const char* what;
        QByteArray batch;
        bool stop;
    } cases[] = {
        {"setsid, batch done",
         "setsid sh -c 'echo $$ > left.pid; exec sleep 1000' &\n"
         "while [ ! -s left.pid ]; do sleep 0.01; done\n",
         false},
        {"double fork",
         "(setsid sh -c 'echo $$ > left.pid; exec sleep 1000' &) \n"
         "while [ ! -s left.pid ]; do sleep 0.01; done\n",
         false},
        {"setsid, stopped", "setsid sh -c 'echo $$ > left.pid; exec sleep 1000' &\nsleep 1000\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder.file(u"left.pid"_qs));
        test::writeBytes(folder.file(u"temp.bat"_qs), c.batch);
        pid_t left = 0;
        {
            BatchProcess process;
            ASSERT_TRUE(process.start(folder.appDir(), u"temp.bat"_qs));
            const auto written = [&] {
                QFile file(folder.file(u"left.pid"_qs));
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return written().endsWith('\n'); }, 10000));
            left = static_cast<pid_t>(written().trimmed().toLongLong());
            ASSERT_GT(left, 0);
            EXPECT_NE(::getpgid(left), pid_t(process.outcome().processId)) << "it left the group";
            if (c.stop)
                process.stop();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !process.isRunning(); }, 10000));
        }
        EXPECT_TRUE(::kill(left, 0) == -1 && errno == ESRCH) << "left running: " << left;
        if (::kill(left, 0) == 0)
            ::kill(left, SIGKILL); // only what this test started
    }
}

// What a panel that was killed left running in its program folder ends at the next start; what a
// live process of the same folder runs (a --apply, a --test) stays.
TEST_F(BatchRunTest, LeftoversOfTheFolderEndAtTheNextStart) {
    // The id of a process that has ended: the owner of the orphan's mark.
    QProcess gone;
    gone.start(u"true"_qs);
    ASSERT_TRUE(gone.waitForFinished());
    const QByteArray dead = QByteArray::number(gone.processId());
    test::writeBytes(folder.file(u"temp.bat"_qs),
                     "owner=${RUVEX_RUN#*:}; owner=${owner%%:*}\n"
                     "RUVEX_RUN=$(printf '%s' \"$RUVEX_RUN\" | sed \"s/:$owner:/:" +
                         dead +
                         ":/\") sleep 1000 &\n"
                         "echo $! > orphan.pid; echo ready; sleep 1000\n");
    auto process = std::make_unique<BatchProcess>();
    ASSERT_TRUE(process->start(folder.appDir(), u"temp.bat"_qs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return process->outcome().console.contains("ready"); }, 10000));
    const pid_t orphan =
        static_cast<pid_t>(test::readBytes(folder.file(u"orphan.pid"_qs)).trimmed().toLongLong());
    ASSERT_GT(orphan, 0);
    // Its mark is its own once it runs sleep (until then it is the shell's copy).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test::readBytes(QStringLiteral("/proc/%1/comm").arg(orphan)) == "sleep\n"; },
        10000));
    const qint64 pgid = process->outcome().processId;
    test::ProgramFolder other;
    EXPECT_EQ(ProcessGroup::endLeftovers(other.appDir()), 0) << "another folder's runs stay";
    EXPECT_EQ(ProcessGroup::endLeftovers(folder.appDir()), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(orphan, 0) != 0; }, 10000));
    EXPECT_TRUE(process->isRunning()) << "a live owner's run stays";
    process.reset();
    EXPECT_TRUE(test::groupGone(pgid));
}

TEST_F(BatchRunTest, DestroyingARunningProcessEndsItsGroup) {
    test::writeBytes(folder.file(u"temp.bat"_qs), "trap '' TERM; echo ready; sleep 1000\n");
    auto process = std::make_unique<BatchProcess>();
    ASSERT_TRUE(process->start(folder.appDir(), u"temp.bat"_qs));
    EXPECT_TRUE(process->isRunning());
    // Once it has said so, the shell ignores SIGTERM and only SIGKILL ends it.
    QDeadlineTimer deadline(10000);
    while (!process->outcome().console.contains("ready") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 pgid = process->outcome().processId;
    EXPECT_FALSE(test::groupGone(pgid));
    process.reset();
    EXPECT_TRUE(test::groupGone(pgid));
}

} // namespace
} // namespace ruvex
