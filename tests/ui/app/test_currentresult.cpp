// What the result window shows beside the current script's output over the current object: a
// result that is not that is marked so, the status counts are the run's that made them, a run's
// result is tied to no file, and the tools' messages name the user's files.
#include "settings/panelsettings.h"
#include "settings/workspace.h"
#include "ui/editor/scriptmarks.h"
#include "ui/messages.h"
#include "ui/uitest.h"

#include <QLabel>
#include <QStatusBar>

namespace ruvex {
namespace {

using namespace ruvex::test;

class CurrentResult : public AppFixture {
protected:
    bool stopNext = false; // the next modal run's user presses Stop at once

    void SetUp() override {
        AppFixture::SetUp();
        waiterFactory = [this](QWidget*) -> std::unique_ptr<BatchWaiter> {
            if (stopNext)
                return std::make_unique<StopAtOnceWaiter>();
            return std::make_unique<PlainBatchWaiter>();
        };
        writeBytes(
            progFile("Ruvex.cfg"),
            "SED,sed -f scr obj > res,sed\nSH,sh scr > res,sh\nGREP,grep com obj > res,grep\n");
    }
    bool idle() const { return !app->autoRunScheduled() && !app->autoRunning() && !app->busy(); }
    void waitIdle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 10000));
    }
    // The result text's colour: the default style's, which a lexer-less text is drawn in.
    QColor inkOfResult() const { return resultWindow()->editor()->styleForeground(0); }
    void runNow() { press(scriptWindow(), Qt::Key_F5); }
};

TEST_F(CurrentResult, StatusCountsBelongToTheRunThatMadeThem) {
    start();
    scriptWindow()->setListIndex(0);
    objectWindow()->editor()->setBytes("a\n");
    scriptWindow()->editor()->setBytes("k\n");
    runNow();
    const auto* counts = scriptWindow()->findChild<QLabel*>("marksCount");
    ASSERT_TRUE(counts->isVisibleTo(scriptWindow()));
    EXPECT_EQ(counts->text(), marksCountMessage(1, 0));
    // A run of another script, stopped: it told no message, and the earlier counts go.
    scriptWindow()->editor()->setBytes("p\n");
    stopNext = true;
    runNow();
    ASSERT_TRUE(resultWindow()->runStatus().startsWith("中止しました"))
        << resultWindow()->runStatus().toStdString();
    EXPECT_FALSE(counts->isVisibleTo(scriptWindow())) << counts->text().toStdString();
    EXPECT_TRUE(scriptWindow()->marks().diagnostics().isEmpty());
}

TEST_F(CurrentResult, AResultNotOfTheCurrentScriptIsMarkedAndDimmed) {
    start();
    scriptWindow()->setListIndex(0);
    scriptWindow()->autoRunAction()->trigger();
    objectWindow()->editor()->setBytes("a cat\n");
    scriptWindow()->editor()->setBytes("s/cat/dog/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "a dog\n"; }, 10000));
    waitIdle();
    EXPECT_FALSE(resultWindow()->resultStale());
    EXPECT_EQ(resultWindow()->resultNote(), "");
    const QColor ink = inkOfResult();

    const auto* note = resultWindow()->findChild<QLabel*>("resultNote");
    // Each case changes the input; the result shown stays the last one that ran, marked with
    // the reason, its text dimmed.
    const struct {
        const char* name;
        std::function<void()> change;
        StaleResult why;
    } cases[] = {
        // Half-typed: sed refuses it at the pause; the last result stays rather than "(no data)".
        {"refused by the tool", [&] { scriptWindow()->editor()->setBytes("s/cat/do"); },
         StaleResult::Failed},
        // A tool neither sandboxed nor known to only read is not run by auto-run.
        {"a language auto-run does not run",
         [&] {
             scriptWindow()->editor()->setBytes("echo hi");
             scriptWindow()->setListIndex(1);
         },
         StaleResult::Held},
        // grep takes the first line into the command line: a shell character holds it.
        {"a shell character in com",
         [&] {
             scriptWindow()->editor()->setBytes("cat;");
             scriptWindow()->setListIndex(2);
         },
         StaleResult::Held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptWindow()->setListIndex(0);
        scriptWindow()->editor()->setBytes("s/cat/dog/");
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !resultWindow()->resultStale(); }));
        c.change();
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && resultWindow()->resultStale(); }));
        EXPECT_EQ(textOf(resultWindow()), "a dog\n");
        EXPECT_EQ(resultWindow()->resultNote(), staleResultMessage(c.why));
        EXPECT_TRUE(note->isVisibleTo(resultWindow()));
        EXPECT_NE(inkOfResult(), ink);
    }
    // The script runs again: the result is current, in its own colour.
    scriptWindow()->setListIndex(0);
    scriptWindow()->editor()->setBytes("s/cat/dot/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "a dot\n"; }, 10000));
    waitIdle();
    EXPECT_FALSE(resultWindow()->resultStale());
    EXPECT_FALSE(note->isVisibleTo(resultWindow()));
    EXPECT_EQ(inkOfResult(), ink);

    // Auto-run off: a change leaves the result behind at once, until F5.
    scriptWindow()->autoRunAction()->trigger();
    scriptWindow()->editor()->setBytes("s/cat/cow/");
    EXPECT_EQ(resultWindow()->resultNote(), staleResultMessage(StaleResult::Changed));
    runNow();
    EXPECT_EQ(textOf(resultWindow()), "a cow\n");
    EXPECT_FALSE(resultWindow()->resultStale());
    // A file opened in the result window is no run's result: no mark, even after a change.
    writeBytes(file("kept.txt"), "kept\n");
    dialogOf(resultWindow()).replies = {accepted(file("kept.txt"))};
    item(resultWindow(), "openAction")->trigger();
    ASSERT_EQ(textOf(resultWindow()), "kept\n");
    scriptWindow()->editor()->setBytes("s/cat/pig/");
    EXPECT_FALSE(resultWindow()->resultStale());
    EXPECT_EQ(resultWindow()->resultNote(), "");
}

// A new run's result is not the file the previous result was saved to: the file-name box is
// cleared, Save is a Save As that asks (offering the earlier file), and the title shows "*" only
// while the text differs from its file.
TEST_F(CurrentResult, ARunsResultIsTiedToNoFile) {
    writeBytes(file("out.txt"), "earlier\n");
    Workspace ws;
    ws.resultPath = file("out.txt");
    ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
    start();
    EXPECT_EQ(resultWindow()->windowTitle(), "Ruvex リザルトファイル - out.txt");
    scriptWindow()->setListIndex(0);
    objectWindow()->editor()->setBytes("a\n");
    scriptWindow()->editor()->setBytes("s/a/b/");
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        runNow();
        ASSERT_EQ(textOf(resultWindow()), "b\n");
        EXPECT_EQ(resultWindow()->path(), "");
        EXPECT_EQ(resultWindow()->pathBox()->text(), "");
        EXPECT_FALSE(resultWindow()->saveEnabled());
        EXPECT_EQ(resultWindow()->windowTitle(), "Ruvex リザルトファイル *");
        // Ctrl+S writes nothing over the file an earlier result was saved to.
        writeBytes(file("out.txt"), "earlier\n");
        press(resultWindow(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(readBytes(file("out.txt")), "earlier\n");
        // 保存 asks for the name, starting at the earlier file.
        ScriptedDialog& d = dialogOf(resultWindow());
        d.calls.clear();
        d.replies = {accepted(file("out.txt"))};
        EXPECT_EQ(d.fileName, file("out.txt"));
        resultWindow()->saveOrSaveAs();
        ASSERT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(d.calls[0].kind, DialogKind::Save);
        EXPECT_EQ(readBytes(file("out.txt")), "b\n");
        EXPECT_EQ(resultWindow()->windowTitle(), "Ruvex リザルトファイル - out.txt");
    }
    // An edit makes it differ from its file, and Undo back to the saved text makes it the file's.
    press(resultWindow(), Qt::Key_C);
    EXPECT_EQ(resultWindow()->windowTitle(), "Ruvex リザルトファイル - out.txt *");
    press(resultWindow(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(resultWindow()->windowTitle(), "Ruvex リザルトファイル - out.txt");
}

// The tools' messages name the script's and the object's files (or "スクリプト" and
// "オブジェクト" without one) in the status bar and the console; the work files keep their names.
TEST_F(CurrentResult, ToolMessagesNameTheUsersFiles) {
    writeBytes(file("check.sh"), "echo 'Script.$$$:1: cannot use Object.$$$' >&2; exit 1\n");
    writeBytes(file("in.txt"), "a\n");
    scriptArg = file("check.sh");
    objectArg = file("in.txt");
    start();
    ASSERT_EQ(scriptWindow()->listIndex(), 1);
    runNow();
    EXPECT_EQ(scriptWindow()->reported(), "check.sh:1: cannot use in.txt");
    EXPECT_EQ(resultWindow()->consoleText(), "check.sh:1: cannot use in.txt\n");
    EXPECT_EQ(readBytes(progFile("Script.$$$")), readBytes(file("check.sh")));
    EXPECT_EQ(readBytes(progFile("Object.$$$")), "a\n");

    // Without files: what the windows are.
    const QByteArray script = readBytes(file("check.sh"));
    scriptWindow()->newFile();
    objectWindow()->newFile();
    scriptWindow()->editor()->setBytes(script);
    runNow();
    EXPECT_EQ(scriptWindow()->reported(), "スクリプト:1: cannot use オブジェクト");
    EXPECT_EQ(resultWindow()->consoleText(), "スクリプト:1: cannot use オブジェクト\n");

    // The step trace's refusal too.
    scriptWindow()->editor()->setBytes("k\n");
    scriptWindow()->setListIndex(0);
    item(scriptWindow(), "traceAction")->trigger();
    EXPECT_TRUE(scriptWindow()->reported().contains("sed: file スクリプト line 1:"))
        << scriptWindow()->reported().toStdString();
}

// 自動実行 is on in a new program folder: typing runs without F5 (and writes no setting).
TEST_F(CurrentResult, AutoRunIsOnForANewProgramFolder) {
    autoRunAsNew = true;
    start();
    EXPECT_TRUE(scriptWindow()->autoRunAction()->isChecked());
    EXPECT_FALSE(QFile::exists(progFile(PanelSettingsFileName)));
    scriptWindow()->setListIndex(0);
    objectWindow()->editor()->setBytes("a\n");
    scriptWindow()->editor()->setBytes("s/a/z/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "z\n"; }, 10000));
}

} // namespace
} // namespace ruvex
