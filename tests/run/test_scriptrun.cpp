/*
 * Checks a whole run: the script, the object and the batch are written as work files, the batch is
 * run by the shell in the program folder, and the tool's output is left in Result.$$$. The fixture
 * supplies a temporary program folder with a result file already in it, and most tests then
 * compare files on disk with the returned outcome. A Failure means that the run could not be set
 * up; a tool's own error is seen only in its exit status and console text. Later tests cover
 * stopping a run and work files that cannot be written.
 */
#include "run/scriptrun.h"

#include "runfixture.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <optional>

namespace ruvex {
namespace {

const QString SedTemplate = u"sed -f scr obj > res"_qs;
const QString GrepTemplate = u"grep com obj > res"_qs;
const QString GawkTemplate = u"gawk -f scr obj > res"_qs;

// Every test starts with " \n" in the result file, so a run that fails to empty it cannot pass for
// one that wrote nothing.
class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // What the start of the program leaves in the result file.
        test::writeBytes(file("Result.$$$"), " \n");
    }
    QString file(const char* name) const { return folder.file(QString::fromLatin1(name)); }
    RunInput input(const QString& templ, QByteArrayView script, QByteArrayView object) const {
        return RunInput{folder.appDir(), script, object, templ};
    }
    // What the batch left in the result file; nullopt when there is none.
    std::optional<QByteArray> result() const {
        if (!QFile::exists(file("Result.$$$")))
            return std::nullopt;
        return test::readBytes(file("Result.$$$"));
    }
    test::ProgramFolder folder;
};

// In each case result holds the exact bytes expected, or nullopt when the tool removes the file,
// and exitStatus is the shell's: 1 for a grep without a match, 127 for a command not found.
struct ToolCase {
    const char* what;
    QString templ;
    QByteArray script;
    QByteArray object;
    std::optional<QByteArray> result;
    int exitStatus;
};

// The tool reads the object's bytes as they are and the result is what it wrote.
TEST_F(ScriptRunTest, RunsTheToolsOnTheBytesAsTheyAre) {
    // The binary case gives its length of 4 explicitly, since the NUL would end the literal after
    // one byte. For "cat > res" the empty result and status 0 show that standard input is at its
    // end from the start; otherwise cat would wait for ever.
    const ToolCase cases[] = {
        {"sed substitution", SedTemplate, "s/cat/dog/g\ns/1/one/", "a cat\n1 cat", "a dog\none dog",
         0},
        {"sed sees the CR of a CR LF line", SedTemplate, "s/t$/T/", "cat\r\ncat\n", "cat\r\ncaT\n",
         0},
        {"sed on Japanese text", SedTemplate, "s/猫/犬/g", "猫と猫\n二行目\n", "犬と犬\n二行目\n",
         0},
        {"sed on a text that says (no data)", SedTemplate, "s/no/some/", "(no data)", "(some data)",
         0},
        {"invalid UTF-8 and NUL pass through", "cat obj > res", "", QByteArray("\xff\0\xfe\r", 4),
         QByteArray("\xff\0\xfe\r", 4), 0},
        {"grep with the first line as pattern", GrepTemplate, "Error\nnot a pattern",
         "ok\nError 1\nfine\nError 2\n", "Error 1\nError 2\n", 0},
        {"grep finding nothing", GrepTemplate, "zzz", "abc", "", 1},
        {"gawk", GawkTemplate, "{ print NR \": \" $2 }", "a b\nc d", "1: b\n2: d\n", 0},
        {"missing tool", "ruvex-no-such-tool -f scr obj > res", "x", "y", "", 127},
        {"tool reading standard input", "cat > res", "x", "y", "", 0},
        {"result file removed", "rm -f res", "x", "y", std::nullopt, 0},
        // A template that does not write the result leaves it empty, never the last run's.
        {"template without the result", "cat obj", "x", "y", "", 0},
        {"empty template", "", "s/a/b/", "a", "", 0},
    };
    // The batch uses relative file names and so needs the program folder as its own working
    // directory, but the directory of the calling process must not move.
    const QString cwd = QDir::currentPath();
    for (const auto& c : cases) {
        test::writeBytes(file("Result.$$$"), " \n");
        // The second pass starts from what the first one left, so the outcome must not depend on
        // old work files, nor on a result file being there at all after "rm -f res".
        for (int pass = 1; pass <= 2; ++pass) {
            PlainBatchWaiter waiter;
            const RunOutcome out = scriptRun(input(c.templ, c.script, c.object), waiter);
            // A tool that is missing or finds nothing is still a run without failure.
            EXPECT_FALSE(out.failure) << c.what << ": " << out.failure.reason.toStdString();
            EXPECT_EQ(result(), c.result) << c.what << ", run " << pass;
            EXPECT_EQ(out.batch.exitStatus, c.exitStatus)
                << c.what << ": " << out.batch.console.constData();
            EXPECT_EQ(QDir::currentPath(), cwd) << c.what;
        }
    }
}

// Script and object reach the disk unchanged, with their CR LF and without an added final line
// end, and the batch is the expanded template plus one LF.
TEST_F(ScriptRunTest, WritesTheWorkFiles) {
    PlainBatchWaiter waiter;
    const RunOutcome out = scriptRun(input(SedTemplate, "s/a/b/\r\np", "a\r\nc"), waiter);
    EXPECT_FALSE(out.failure);
    EXPECT_EQ(test::readBytes(file("Script.$$$")), "s/a/b/\r\np");
    EXPECT_EQ(test::readBytes(file("Object.$$$")), "a\r\nc");
    EXPECT_EQ(test::readBytes(file("temp.bat")),
              "sed -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'\n");
    // The p prints each line once more before sed's own printing. The last line has no line end,
    // so its first copy gets an LF and its second does not.
    EXPECT_EQ(test::readBytes(file("Result.$$$")), "b\r\nb\r\nc\nc");

    // An empty template still overwrites the batch, here with a bare LF, so that the previous
    // command cannot run again.
    scriptRun(input(QString(), "x", "y"), waiter);
    EXPECT_EQ(test::readBytes(file("temp.bat")), "\n");
}

// The template redirects only standard output, so the shell's complaint on standard error goes to
// the console text and not into the result file.
TEST_F(ScriptRunTest, MissingToolMessageIsKept) {
    PlainBatchWaiter waiter;
    const RunOutcome out = scriptRun(input(u"ruvex-no-such-tool obj > res"_qs, {}, {}), waiter);
    EXPECT_TRUE(out.batch.console.contains("ruvex-no-such-tool: not found"))
        << out.batch.console.constData();
}

// A tool that never ends is ended by Stop, its whole group with it.
TEST_F(ScriptRunTest, StoppedRunLeavesWhatTheToolWrote) {
    // The second command ignores TERM, and so does the sleep it starts, so asking politely is not
    // enough to end that group.
    const QString templates[] = {
        u"sleep 1000 > res"_qs,
        u"sh -c 'trap \"\" TERM; sleep 1000' > res"_qs,
    };
    for (const auto& templ : templates) {
        // The stop has to come once sleep is running; reached confirms below that this moment
        // came, or the test would prove nothing about a busy tool.
        test::StopWhenRunningWaiter waiter("sleep", 1);
        const RunOutcome out = scriptRun(input(templ, {}, {}), waiter);
        EXPECT_TRUE(waiter.reached()) << templ.toStdString();
        EXPECT_TRUE(out.batch.stopped);
        EXPECT_FALSE(out.failure);
        // The redirection had emptied the file before sleep wrote anything, so it exists and is
        // empty.
        EXPECT_EQ(result(), QByteArray());
        EXPECT_TRUE(test::groupGone(out.batch.processId)) << templ.toStdString();
    }
}

// When a work file cannot be written the batch does not run: an old temp.bat would run on the
// wrong files.
TEST_F(ScriptRunTest, UnwritableWorkFileRunsNothing) {
    // Should the old batch run in spite of the failed write, it would create the file marker,
    // which is looked for after each run.
    const QByteArray oldBatch = "echo ran > marker\n";
    test::writeBytes(file("temp.bat"), oldBatch);
    for (const char* blocked : {"Script.$$$", "Object.$$$", "temp.bat", "Result.$$$"}) {
        SCOPED_TRACE(blocked);
        const QString path = file(blocked);
        const QByteArray before = QFile::exists(path) ? test::readBytes(path) : QByteArray();
        QFile::remove(path);
        // A folder under the work file's name makes opening it for writing fail, even for a root
        // user, whom file permissions would not stop.
        ASSERT_TRUE(QDir().mkdir(path));
        PlainBatchWaiter waiter;
        const RunOutcome out = scriptRun(input(SedTemplate, "p", "x"), waiter);
        EXPECT_FALSE(out.batch.started);
        EXPECT_EQ(out.failure.kind, Failure::Kind::Write);
        EXPECT_EQ(out.failure.path, path);
        EXPECT_FALSE(QFile::exists(file("marker")));
        ASSERT_TRUE(QDir().rmdir(path));
        // The old content is put back so that the next round has one blocked file only; a file
        // that did not exist before needs nothing.
        if (!before.isEmpty())
            test::writeBytes(path, before);
    }
    // The result is emptied only once the files before it are written.
    EXPECT_EQ(test::readBytes(file("Result.$$$")), " \n");
}

TEST_F(ScriptRunTest, MissingProgramFolderIsReported) {
    PlainBatchWaiter waiter;
    // The same input works first, so the failure further down can come only from the changed
    // folder.
    const RunOutcome out = scriptRun(input(SedTemplate, "p", "x"), waiter); // the folder works
    ASSERT_FALSE(out.failure);
    RunInput gone = input(SedTemplate, "p", "x");
    gone.appDir += u"no such folder/"_qs;
    const RunOutcome failed = scriptRun(gone, waiter);
    EXPECT_FALSE(failed.batch.started);
    EXPECT_EQ(failed.failure.kind, Failure::Kind::Write);
    // Script.$$$ is the first file written, so it is the one named when the folder is missing; the
    // path is formed by plain joining, which is why the folder must end in a slash.
    EXPECT_EQ(failed.failure.path, gone.appDir + u"Script.$$$"_qs);
}

} // namespace
} // namespace ruvex
