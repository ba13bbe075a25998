// 実行 > ステップ実行 over the real sed: the trace pane and its marks in the script and object.
#include "support/testutil.h"
#include "ui/uitest.h"
#include "ui/views/tracepane.h"
#include "ui/windows/scriptwindow.h"

#include <QPushButton>
#include <QTableWidget>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class StepTrace : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeBytes(progFile("Ruvex.cfg"), "SED,sed -f scr obj > res,sed\nCAT,cat obj > res,txt\n");
        start();
    }
    void trace(const QByteArray& script, const QByteArray& object, int language = 0) {
        objectWindow()->editor()->setBytes(object);
        scriptWindow()->editor()->setBytes(script);
        scriptWindow()->setListIndex(language);
        scriptWindow()->menuItem("traceAction")->trigger();
    }
    TracePane* pane() const { return scriptWindow()->tracePane(); }
    QString cell(int row, int column) const {
        return pane()->findChild<QTableWidget*>("traceTable")->item(row, column)->text();
    }
    // The marked line of an area, -1 when none.
    static int marked(TextArea* area) {
        for (int line = 0; line < area->lineCount(); ++line)
            if (area->markersAtLine(line))
                return line;
        return -1;
    }
};

TEST_F(StepTrace, StepsForwardAndBackMarkTheCommandAndTheInputLine) {
    trace("1h\n2{\n  G\n  x\n}\n", "a\nb\n");
    EXPECT_TRUE(scriptWindow()->reported().isEmpty()) << scriptWindow()->reported().toStdString();
    ASSERT_TRUE(pane()->isVisible());
    ASSERT_EQ(pane()->stepCount(), 10);
    EXPECT_EQ(pane()->summary(), "10 ステップ");
    // Step, key or button, then the command's script line, the object line and the row.
    const struct {
        const char* how;
        std::function<void()> act;
        int step, scriptLine, objectLine;
        QString command, pattern, hold;
    } steps[] = {
        {"first shown", [] {}, 0, 0, 0, "1 h", "a", "a"},
        {"F10", [&] { press(scriptWindow(), Qt::Key_F10); }, 1, 1, 0, "2 {", "a", "a"},
        {"button", [&] { pane()->findChild<QPushButton*>("traceForward")->click(); }, 2, 4, 0, "}",
         "a", "a"},
        // The cycle's end has a row of its own, on no line of the script.
        {"F10 to the cycle's end", [&] { press(scriptWindow(), Qt::Key_F10); }, 3, -1, 0,
         "（サイクル終了）", "a", "a"},
        {"to the G", [&] { pane()->setStep(6); }, 6, 2, 1, "G", "b\\na", "a"},
        {"F10 to x", [&] { press(scriptWindow(), Qt::Key_F10); }, 7, 3, 1, "x", "a", "b\\na"},
        {"Shift+F10 back", [&] { press(scriptWindow(), Qt::Key_F10, Qt::ShiftModifier); }, 6, 2, 1,
         "G", "b\\na", "a"},
        {"back button", [&] { pane()->findChild<QPushButton*>("traceBack")->click(); }, 5, 1, 1,
         "2 {", "b", "a"},
        {"past the end stays", [&] { pane()->setStep(99); }, 5, 1, 1, "2 {", "b", "a"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.how);
        s.act();
        EXPECT_EQ(pane()->step(), s.step);
        EXPECT_EQ(marked(scriptWindow()->editor()), s.scriptLine);
        EXPECT_EQ(marked(objectWindow()->editor()), s.objectLine);
        EXPECT_EQ(cell(s.step, 1), s.command);
        EXPECT_EQ(cell(s.step, 2), s.pattern);
        EXPECT_EQ(cell(s.step, 3), s.hold);
    }
}

// Each row marks its own command's line and shows what sed showed: a command written twice, a
// Japanese pattern, and output once a match holds a line end.
TEST_F(StepTrace, RowsShowTheirOwnLineCommandAndOutput) {
    const struct {
        const char* name;
        QByteArray script, object;
        int row, scriptLine;
        QString command, output;
    } cases[] = {
        {"the third line, like the first", "s/a/A/\ns/b/B/\ns/a/A/\n", "aba\n", 2, 2, "s/a/A/", ""},
        {"Japanese", "s/猫/犬/\n", "猫\n", 0, 0, "s/猫/犬/", ""},
        {"a match over a line end", "$!N\ns/a\\nb/x/p\n", "a\nb\n", 1, 1, "s/a\\nb/x/p", "x"},
        {"its cycle's end", "$!N\ns/a\\nb/x/p\n", "a\nb\n", 2, -1, "（サイクル終了）", "x ⏎ x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace(c.script, c.object);
        ASSERT_GT(pane()->stepCount(), c.row);
        pane()->setStep(c.row);
        EXPECT_EQ(marked(scriptWindow()->editor()), c.scriptLine);
        EXPECT_EQ(cell(c.row, 1), c.command);
        EXPECT_EQ(cell(c.row, 4), c.output);
    }
}

TEST_F(StepTrace, FailingScriptOtherLanguageAndLongObject) {
    trace("p\n", "a\n");
    ASSERT_EQ(pane()->stepCount(), 2);
    // A script sed rejects: told, the pane and the marks emptied.
    trace("s/a/\n", "a\n");
    EXPECT_EQ(pane()->stepCount(), 0);
    EXPECT_TRUE(
        scriptWindow()->reported().startsWith("sed がスクリプトを受け付けませんでした: sed: "))
        << scriptWindow()->reported().toStdString();
    EXPECT_EQ(marked(scriptWindow()->editor()), -1);
    EXPECT_EQ(marked(objectWindow()->editor()), -1);

    trace("p\n", "a\n", 1);
    EXPECT_EQ(scriptWindow()->reported(), "ステップ実行は sed で始まる言語でのみ使えます");

    QByteArray many;
    for (int i = 0; i < 600; ++i)
        many += "x\n";
    trace("p\n", many);
    EXPECT_EQ(pane()->stepCount(), 1000);
    EXPECT_EQ(pane()->summary(), "1000 ステップ・先頭 500 行のみ");
    EXPECT_EQ(scriptWindow()->reported(), "オブジェクトの先頭 500 行だけをステップ実行しました");
}

// A trace the user stops is told as stopped, never as a script sed rejected.
TEST_F(StepTrace, AStoppedTraceSaysSo) {
    trace("p\n", "a\n");
    ASSERT_EQ(pane()->stepCount(), 2);
    app.reset();
    waiterFactory = [](QWidget*) -> std::unique_ptr<BatchWaiter> {
        return std::make_unique<StopAtOnceWaiter>();
    };
    start();
    trace(":a\nba\n", "a\n");
    EXPECT_EQ(scriptWindow()->reported(), "ステップ実行を中止しました");
    EXPECT_EQ(pane()->stepCount(), 0);
}

// A trace is of the script, object and language it ran with: a change of any drops it, and F10
// then marks nothing.
TEST_F(StepTrace, AChangeOfScriptObjectOrLanguageDropsTheTrace) {
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"language", [&] { scriptWindow()->setListIndex(1); }},
        {"script", [&] { scriptWindow()->editor()->setBytes("p\np\n"); }},
        {"object", [&] { objectWindow()->editor()->setBytes("b\n"); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        trace("p\n", "a\n");
        ASSERT_EQ(pane()->stepCount(), 2);
        c.change();
        EXPECT_EQ(pane()->stepCount(), 0);
        press(scriptWindow(), Qt::Key_F10);
        EXPECT_EQ(marked(scriptWindow()->editor()), -1);
        EXPECT_EQ(marked(objectWindow()->editor()), -1);
    }
}

// A sed without --debug, first on the PATH the batch inherits: told as such.
TEST_F(StepTrace, SedWithoutDebugGetsItsOwnMessage) {
    writeBytes(file("sed"), "#!/bin/sh\necho \"sed: unrecognized option '--debug'\" >&2\nexit 1\n");
    // The PATH search takes only an executable file, so without the owner's execute bit the real
    // sed would run instead.
    ASSERT_TRUE(QFile::setPermissions(
        file("sed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + path);
    trace("p\n", "a\n");
    // The environment belongs to the whole process: left in place, the changed PATH would give
    // later tests the fake sed too.
    qputenv("PATH", path);
    EXPECT_EQ(scriptWindow()->reported(),
              "この sed は --debug に対応していないため、ステップ実行できません");
    EXPECT_EQ(pane()->stepCount(), 0);
}

} // namespace
