#include "run/chain.h"

#include "run/scriptrun.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace ruvex {
namespace {

const QString Sed = u"sed -f scr obj > res"_qs;
const QString Grep = u"grep com obj > res"_qs;
const QString Gawk = u"gawk -f scr obj > res"_qs;

Chain chainOf(std::initializer_list<QByteArray> scripts) {
    Chain c;
    for (const QByteArray& s : scripts)
        c.steps.push_back({QString(), s, QString()});
    return c;
}

class ChainRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString file(const QString& name) const { return folder.file(name); }
    test::ProgramFolder folder;
};

// A chain of one step is the script's own run: the same work files and the same batch.
TEST_F(ChainRunTest, OneStepIsTheScriptsRun) {
    const QByteArray script = "s/a/b/\r\np";
    const Chain chain = chainOf({script});
    for (const QString& templ : {Sed, Grep, Gawk, QString()}) {
        const ToolRun mine = chainToolRun(folder.appDir(), chain, {templ}, "a\n");
        const ToolRun plain = scriptToolRun({folder.appDir(), script, "a\n", templ});
        ASSERT_EQ(mine.inputs.size(), plain.inputs.size());
        for (std::size_t i = 0; i < mine.inputs.size(); ++i) {
            EXPECT_EQ(mine.inputs[i].name, plain.inputs[i].name);
            EXPECT_EQ(mine.inputs[i].bytes, plain.inputs[i].bytes);
        }
        EXPECT_EQ(mine.batchName, plain.batchName);
        EXPECT_EQ(mine.batchLine, plain.batchLine);
        EXPECT_EQ(mine.emptied, plain.emptied);
        EXPECT_EQ(mine.read, plain.read);
    }
}

struct ChainCase {
    const char* what;
    QStringList templates;
    Chain chain;
    QByteArray object;
    QByteArray result;
    qsizetype failedStep;
    int status;
    QByteArray message; // in the failing step's messages
};

// The object flows through the steps as one pipeline; a failing step is found by its own status,
// not by the ones its failure caused before or after it.
TEST_F(ChainRunTest, RunsTheStepsAsOnePipeline) {
    const ChainCase cases[] = {
        {"sed | gawk | grep",
         {Sed, Gawk, Grep},
         chainOf({"s/cat/dog/g\n", "{ print NR \": \" $0 }", "dog\r\nnot a pattern"}),
         "a cat\nno\ncat\r\n",
         "1: a dog\n3: dog\r\n",
         -1,
         0,
         {}},
        {"bytes pass through every step",
         {u"cat obj > res"_qs, u"cat obj > res"_qs},
         chainOf({"", ""}),
         QByteArray("\xff\0\r\nx", 5),
         QByteArray("\xff\0\r\nx", 5),
         -1,
         0,
         {}},
        {"a step that stops reading early is no failure",
         {Sed, Sed},
         chainOf({"p\n", "1q\n"}),
         QByteArray(1 << 20, 'x').replace(1000, 1, "\n"),
         {},
         -1,
         0,
         {}},
        {"the second step's script is refused",
         {Sed, Gawk, Sed},
         chainOf({"p\n", "{ print (", "s/x/y/\n"}),
         "a\n",
         "",
         1,
         1,
         "Script2.$$$"},
        {"the first step fails, the rest see no input",
         {Sed, Sed, Grep},
         chainOf({"s/a/b\n", "p\n", "x\n"}),
         "a\n",
         "",
         0,
         1,
         "Script.$$$"},
        {"the last step finds nothing",
         {Sed, Grep},
         chainOf({"s/a/b/\n", "zzz\n"}),
         "a\n",
         "",
         1,
         1,
         {}},
        {"a missing tool",
         {Sed, u"ruvex-no-such-tool obj > res"_qs},
         chainOf({"p\n", ""}),
         "a\n",
         "",
         1,
         127,
         "ruvex-no-such-tool"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Statuses of a longer chain that ran before are never read again.
        test::writeBytes(file(u"Status2.$$$"_qs), "9\n");
        PlainBatchWaiter waiter;
        const ToolOutcome out =
            toolRun(chainToolRun(folder.appDir(), c.chain, c.templates, c.object), waiter);
        ASSERT_FALSE(out.failure) << out.failure.reason.toStdString();
        QByteArray expected = c.result;
        if (std::string(c.what).starts_with("a step that stops"))
            expected = c.object.left(c.object.indexOf('\n') + 1);
        EXPECT_EQ(test::readBytes(file(u"Result.$$$"_qs)), expected);
        const ChainOutcome o = chainOutcomeRead(folder.appDir(), c.chain.steps.size(), out.batch);
        EXPECT_EQ(o.failedStep, c.failedStep) << out.batch.console.constData();
        if (o.failed()) {
            EXPECT_EQ(o.status, c.status);
            // The batch ends with the failing step's status, as a script's run with its tool's.
            EXPECT_EQ(out.batch.exitStatus, c.status);
            EXPECT_TRUE(o.message.contains(c.message)) << o.message.constData();
            // The messages also reach the console, as a script's run shows them.
            EXPECT_TRUE(out.batch.console.contains(o.message)) << out.batch.console.constData();
        } else {
            EXPECT_EQ(out.batch.exitStatus, 0) << out.batch.console.constData();
        }
    }
}

TEST(ChainFailedStep, TheFirstOwnFailure) {
    const struct {
        QList<int> statuses;
        qsizetype failed;
    } cases[] = {
        {{0, 0, 0}, -1}, {{141, 0}, -1},  {{141, 141, 0}, -1}, {{0, 141}, 1}, {{141, 2, 0}, 1},
        {{1, 0, 1}, 0},  {{0, -1, 0}, 1}, {{0}, -1},           {{143, 0}, 0}, {{0, 0, 141}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chainFailedStep(c.statuses), c.failed) << c.statuses.size();
}

// Stop ends every stage of the pipeline, the shells that wait on them too.
TEST_F(ChainRunTest, StopEndsEveryStage) {
    const QString sleeper = u"sleep 1000 > res"_qs;
    const QString trapping = u"sh -c 'trap \"\" TERM; sleep 1000' > res"_qs;
    const Chain chain = chainOf({"", "", ""});
    test::StopWhenRunningWaiter waiter("sleep", 3);
    const ToolOutcome out =
        toolRun(chainToolRun(folder.appDir(), chain, {sleeper, trapping, sleeper}, "x"), waiter);
    EXPECT_TRUE(waiter.reached());
    EXPECT_TRUE(out.batch.stopped);
    EXPECT_TRUE(test::groupGone(out.batch.processId));
    EXPECT_FALSE(chainOutcomeRead(folder.appDir(), 3, out.batch).failed());
}

// The fixed text the batch ends with is a valid POSIX sh script, and is the one loaded.
TEST(ChainBatch, EndsWithTheJobsText) {
    const QByteArray batch = chainBatchLine(chainOf({"p\n", "p\n"}), {Sed, Sed});
    QFile resource(u":/ruvex/jobs/chainend.sh"_qs);
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_TRUE(batch.endsWith("set -- 2\n" + resource.readAll()));
    QProcess sh;
    sh.start(u"sh"_qs, {u"-n"_qs});
    sh.write(batch);
    sh.closeWriteChannel();
    ASSERT_TRUE(sh.waitForFinished());
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().constData();
}

} // namespace
} // namespace ruvex
