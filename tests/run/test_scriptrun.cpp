#include "run/scriptrun.h"

#include "runfixture.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>

namespace ruvex {
namespace {

const QString SedTemplate = u"sed -f scr obj > res"_qs;
const QString GrepTemplate = u"grep com obj > res"_qs;
const QString GawkTemplate = u"gawk -f scr obj > res"_qs;

class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // What the start of the program leaves in the result file.
        test::writeBytes(file("Result.$$$"), " \n");
    }
    QString file(const char* name) const { return folder.file(QString::fromLatin1(name)); }
    RunInput input(const QString& templ, const QString& script, const QString& object) const {
        return RunInput{folder.appDir(), script, object, templ};
    }
    test::ProgramFolder folder;
};

struct ToolCase {
    const char* what;
    QString templ;
    QString script;
    QString object;
    QString result;
    int exitStatus;
};

TEST_F(ScriptRunTest, RunsTheToolsAndShowsTheirResult) {
    const ToolCase cases[] = {
        {"sed substitution", SedTemplate, "s/cat/dog/g\r\ns/1/one/", "a cat\r\n1 cat",
         "a dog\r\none dog", 0},
        {"sed on Japanese text", SedTemplate, "s/猫/犬/g", "猫と猫\r\n二行目", "犬と犬\r\n二行目",
         0},
        {"sed on a text that says (no data)", SedTemplate, "s/no/some/", "(no data)", "(some data)",
         0},
        {"grep with the first line as pattern", GrepTemplate, "Error\r\nnot a pattern",
         "ok\r\nError 1\r\nfine\r\nError 2", "Error 1\r\nError 2", 0},
        {"grep finding nothing", GrepTemplate, "zzz", "abc", "(no data)", 1},
        {"gawk", GawkTemplate, "{ print NR \": \" $2 }", "a b\r\nc d", "1: b\r\n2: d", 0},
        {"missing tool", "ruvex-no-such-tool -f scr obj > res", "x", "y", "(no data)", 127},
        {"tool reading standard input", "cat > res", "x", "y", "(no data)", 0},
        {"result file removed", "rm -f res", "x", "y", "(Script language was not found)", 0},
        // No language selected: nothing runs and the result file keeps what it held.
        {"empty template", "", "s/a/b/", "a", " ", 0},
    };
    const QString cwd = QDir::currentPath();
    for (const auto& c : cases) {
        test::writeBytes(file("Result.$$$"), " \n");
        for (int pass = 1; pass <= 2; ++pass) {
            PlainBatchWaiter waiter;
            const RunOutcome out = scriptRun(input(c.templ, c.script, c.object), waiter);
            EXPECT_FALSE(out.failure) << c.what << ": " << out.failure.reason.toStdString();
            EXPECT_TRUE(out.resultRead) << c.what;
            EXPECT_EQ(out.resultText, c.result) << c.what << ", run " << pass;
            EXPECT_EQ(out.batch.exitStatus, c.exitStatus)
                << c.what << ": " << out.batch.console.constData();
            EXPECT_EQ(QDir::currentPath(), cwd) << c.what;
        }
    }
}

TEST_F(ScriptRunTest, WritesTheWorkFiles) {
    PlainBatchWaiter waiter;
    const RunOutcome out = scriptRun(input(SedTemplate, u"s/a/b/\r\np"_qs, u"a\r\nc"_qs), waiter);
    EXPECT_TRUE(out.resultRead);
    EXPECT_EQ(test::readBytes(file("Script.$$$")), "s/a/b/\np\n");
    EXPECT_EQ(test::readBytes(file("Object.$$$")), "a\nc\n");
    EXPECT_EQ(test::readBytes(file("temp.bat")),
              "sed -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'\n");
    EXPECT_EQ(test::readBytes(file("Result.$$$")), "b\nb\nc\nc\n");

    scriptRun(input(QString(), u"x"_qs, u"y"_qs), waiter);
    EXPECT_EQ(test::readBytes(file("temp.bat")), "\n");
}

TEST_F(ScriptRunTest, MissingToolMessageIsKept) {
    PlainBatchWaiter waiter;
    const RunOutcome out = scriptRun(input(u"ruvex-no-such-tool obj > res"_qs, {}, {}), waiter);
    EXPECT_TRUE(out.batch.console.contains("ruvex-no-such-tool: not found"))
        << out.batch.console.constData();
}

// A tool that never ends is ended by Stop; the run then reads the result file as usual.
TEST_F(ScriptRunTest, StoppedRunReadsTheResult) {
    const QString templates[] = {
        u"sleep 1000 > res"_qs,
        u"sh -c 'trap \"\" TERM; sleep 1000' > res"_qs,
    };
    for (const auto& templ : templates) {
        test::StopWhenRunningWaiter waiter("sleep", 1);
        const RunOutcome out = scriptRun(input(templ, {}, {}), waiter);
        EXPECT_TRUE(waiter.reached()) << templ.toStdString();
        EXPECT_TRUE(out.batch.stopped);
        EXPECT_TRUE(out.resultRead);
        EXPECT_EQ(out.resultText, u"(no data)"_qs);
        EXPECT_TRUE(test::groupGone(out.batch.processId)) << templ.toStdString();
    }
}

// When a work file cannot be written the batch does not run: an old temp.bat would run on the
// wrong files.
TEST_F(ScriptRunTest, UnwritableWorkFileRunsNothing) {
    const QByteArray oldBatch = "echo ran > marker\n";
    test::writeBytes(file("temp.bat"), oldBatch);
    for (const char* blocked : {"Script.$$$", "Object.$$$", "temp.bat"}) {
        SCOPED_TRACE(blocked);
        const QString path = file(blocked);
        const QByteArray before = QFile::exists(path) ? test::readBytes(path) : QByteArray();
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkdir(path));
        PlainBatchWaiter waiter;
        const RunOutcome out = scriptRun(input(SedTemplate, u"p"_qs, u"x"_qs), waiter);
        EXPECT_FALSE(out.resultRead);
        EXPECT_FALSE(out.batch.started);
        EXPECT_EQ(out.failure.kind, Failure::Kind::Write);
        EXPECT_EQ(out.failure.path, path);
        EXPECT_FALSE(QFile::exists(file("marker")));
        ASSERT_TRUE(QDir().rmdir(path));
        if (!before.isEmpty())
            test::writeBytes(path, before);
    }
    EXPECT_EQ(test::readBytes(file("Result.$$$")), " \n");
}

TEST_F(ScriptRunTest, MissingProgramFolderIsReported) {
    PlainBatchWaiter waiter;
    const RunOutcome out =
        scriptRun(input(SedTemplate, u"p"_qs, u"x"_qs), waiter); // sanity: the folder works
    ASSERT_TRUE(out.resultRead);
    RunInput gone = input(SedTemplate, u"p"_qs, u"x"_qs);
    gone.appDir += u"no such folder/"_qs;
    const RunOutcome failed = scriptRun(gone, waiter);
    EXPECT_FALSE(failed.resultRead);
    EXPECT_EQ(failed.failure.kind, Failure::Kind::Write);
    EXPECT_EQ(failed.failure.path, gone.appDir + u"Script.$$$"_qs);
}

} // namespace
} // namespace ruvex
