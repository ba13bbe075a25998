#include "run/cases.h"
#include "run/runscheduler.h"
#include "ui/editor/textdocument.h"
#include "ui/messages.h"
#include "ui/uitest.h"
#include "ui/views/casepane.h"
#include "ui/views/diffview.h"
#include "ui/windows/steptabs.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <cerrno>
#include <csignal>

namespace ruvex {
namespace {

using namespace ruvex::test;

// Bytes no line-based store may change: CR LF, a NUL, no final line end.
template <std::size_t N> QByteArray bytesOf(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}
const QByteArray Awkward = bytesOf("a1\r\nx\0a\r\nend a");
const QByteArray AwkwardOut = bytesOf("b1\r\nx\0b\r\nend b");

class CasePaneTest : public AppFixture {
protected:
    CasePane* pane() const { return scriptWindow()->casePane(); }
    QString count() const { return pane()->countLabel()->text(); }
    QString cases() const { return file("edit.sed.cases"); }
    QByteArray caseFile(const char* name) const {
        return readBytes(QDir(cases()).filePath(QString::fromLatin1(name)));
    }

    void startWith(const QByteArray& script) {
        writeBytes(progFile("Ruvex.cfg"), "SED,sed -f scr obj > res,sed\nSH,sh scr > res,sh\n");
        writeBytes(file("edit.sed"), script);
        scriptArg = file("edit.sed");
        start();
        scriptWindow()->setListIndex(0);
    }
    // F5 over the object, the result shown.
    void run(const QByteArray& object) {
        objectWindow()->editor()->setBytes(object);
        scriptWindow()->runButton()->click();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return resultWindow()->runExitStatus().has_value(); }, 10000));
        ASSERT_TRUE(drainEvents());
    }
    void registerAs(const QString& name) const {
        pane()->findChild<QPushButton*>("caseRegister")->click();
        pane()->nameField()->setText(name);
        QTest::keyClick(pane()->nameField(), Qt::Key_Return);
    }
    void runAllAndWait() {
        pane()->runAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane()->running(); }, 20000));
    }
};

TEST_F(CasePaneTest, RegisterRunPassAndFailCountAndDiff) {
    startWith("s/a/b/\n");
    pane()->show();
    run(Awkward);
    registerAs("awkward");
    EXPECT_EQ(scriptWindow()->reported(), caseRegisteredMessage("awkward"));
    EXPECT_FALSE(pane()->nameField()->isVisible());
    EXPECT_EQ(caseFile("awkward.in"), Awkward);
    EXPECT_EQ(caseFile("awkward.ok"), AwkwardOut);
    EXPECT_FALSE(QFile::exists(QDir(cases()).filePath("awkward.status")));
    run("aa\n");
    registerAs("two");
    ASSERT_EQ(pane()->caseCount(), 2);

    runAllAndWait();
    EXPECT_EQ(pane()->caseState(0), CasePane::State::Passed);
    EXPECT_EQ(pane()->caseState(1), CasePane::State::Passed);
    EXPECT_EQ(count(), "ケース 2/2 合格");
    EXPECT_TRUE(scriptWindow()->statusBar()->isAncestorOf(pane()->countLabel()));

    // A change of the script: the states were the old script's.
    scriptWindow()->editor()->setBytes("s/a/c/g\n");
    EXPECT_EQ(pane()->caseState(0), CasePane::State::NotRun);
    EXPECT_EQ(count(), "ケース 0/2 合格");
    scriptWindow()->editor()->setBytes("s/a/b/g\n");
    runAllAndWait();
    EXPECT_EQ(pane()->caseState(0), CasePane::State::Passed); // only one a a line
    EXPECT_EQ(pane()->caseState(1), CasePane::State::Failed); // "bb" for "ba"
    EXPECT_EQ(count(), "ケース 1/2 合格");

    // The failing case in 差分: expected (the view's object) against actual (the text).
    pane()->selectCase(1);
    EXPECT_TRUE(pane()->diffArea()->isVisibleTo(pane()));
    EXPECT_TRUE(pane()->diffView()->shown());
    EXPECT_EQ(pane()->diffArea()->bytes(), "bb\n");
    EXPECT_EQ(pane()->diffCaption()->text(), caseDiffCaption(0, 0));
    EXPECT_NE(pane()->diffArea()->markersAtLine(0) & (1 << pane()->diffView()->changedMarker()), 0);
    // A passing case has nothing to show.
    pane()->selectCase(0);
    EXPECT_FALSE(pane()->diffArea()->isVisibleTo(pane()));

    // One case alone.
    scriptWindow()->editor()->setBytes("s/a/b/\n");
    pane()->selectCase(1);
    pane()->runSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane()->running(); }, 20000));
    EXPECT_EQ(pane()->caseState(1), CasePane::State::Passed);
    EXPECT_EQ(pane()->caseState(0), CasePane::State::NotRun);

    // After a restart the files are as written, and the cases still pass.
    app.reset();
    EXPECT_EQ(caseFile("awkward.in"), Awkward);
    EXPECT_EQ(caseFile("awkward.ok"), AwkwardOut);
    start();
    scriptWindow()->setListIndex(0);
    ASSERT_EQ(pane()->caseCount(), 2);
    runAllAndWait();
    EXPECT_EQ(count(), "ケース 2/2 合格");
}

// After 選択範囲で実行 the case's input is the selection the result was made from.
TEST_F(CasePaneTest, RegisterAfterASelectionRunTakesTheSelection) {
    startWith("s/a/b/\n");
    objectWindow()->editor()->setBytes("xx\naa\nzz\n");
    objectWindow()->editor()->select(3, 6);
    item(scriptWindow(), "selectionRunAction")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "ba\n"; }, 10000));
    registerAs("part");
    EXPECT_EQ(caseFile("part.in"), "aa\n");
    EXPECT_EQ(caseFile("part.ok"), "ba\n");
}

TEST_F(CasePaneTest, RegisterIsRefusedWithoutAFileAResultOrAGoodName) {
    startWith("s/a/b/\n");
    // A result not made by the current script.
    registerAs("none");
    EXPECT_EQ(scriptWindow()->reported(), caseNeedsResultMessage());
    run("a\n");
    scriptWindow()->editor()->setBytes("s/a/c/\n");
    registerAs("stale");
    EXPECT_EQ(scriptWindow()->reported(), caseNeedsResultMessage());
    run("a\n");
    for (const char* name : {"", "a/b", ".hidden", ".."}) {
        registerAs(QString::fromLatin1(name));
        EXPECT_EQ(scriptWindow()->reported(), caseNameInvalidMessage()) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(cases()));
    registerAs("one");
    registerAs("one");
    EXPECT_EQ(scriptWindow()->reported(), caseExistsMessage("one"));
    EXPECT_EQ(pane()->caseCount(), 1);

    // A script without a file has no place for cases.
    scriptWindow()->newFile();
    ASSERT_TRUE(scriptWindow()->path().isEmpty());
    EXPECT_EQ(pane()->caseCount(), 0);
    pane()->findChild<QPushButton*>("caseRegister")->click();
    EXPECT_EQ(scriptWindow()->reported(), caseNeedsSavedScriptMessage());
    pane()->runAll();
    EXPECT_EQ(scriptWindow()->reported(), caseNeedsSavedScriptMessage());
}

TEST_F(CasePaneTest, RemoveAndUndoBringTheFilesBackByteForByte) {
    ASSERT_TRUE(QDir().mkpath(cases()));
    const QByteArray ok = bytesOf("\0\r\n\r");
    writeBytes(file("edit.sed.cases/k.in"), Awkward);
    writeBytes(file("edit.sed.cases/k.ok"), ok);
    writeBytes(file("edit.sed.cases/k.status"), " 3\n");
    writeBytes(file("edit.sed.cases/plain.in"), "a");
    startWith("s/a/b/\n");
    ASSERT_EQ(pane()->caseCount(), 2);
    pane()->selectCase(0);
    ASSERT_TRUE(pane()->removeSelected());
    EXPECT_EQ(scriptWindow()->reported(), caseRemovedMessage("k"));
    for (const char* name : {"k.in", "k.ok", "k.status"})
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("edit.sed.cases/") + name))) << name;
    ASSERT_EQ(pane()->caseCount(), 1);
    pane()->selectCase(0);
    ASSERT_TRUE(pane()->removeSelected()); // plain: no .ok, no .status
    EXPECT_EQ(pane()->caseCount(), 0);

    // Undo brings them back, the last first; what was not there stays away.
    ASSERT_TRUE(pane()->undoRemove());
    EXPECT_EQ(caseFile("plain.in"), "a");
    EXPECT_FALSE(QFile::exists(file("edit.sed.cases/plain.ok")));
    ASSERT_TRUE(pane()->undoRemove());
    EXPECT_EQ(caseFile("k.in"), Awkward);
    EXPECT_EQ(caseFile("k.ok"), ok);
    EXPECT_EQ(caseFile("k.status"), " 3\n");
    EXPECT_EQ(pane()->caseCount(), 2);
    EXPECT_FALSE(pane()->undoRemove());
}

TEST_F(CasePaneTest, OpenIntoTheObjectWindowIsUndoable) {
    ASSERT_TRUE(QDir().mkpath(cases()));
    writeBytes(file("edit.sed.cases/k.in"), Awkward);
    startWith("s/a/b/\n");
    objectWindow()->editor()->setBytes("typed\n");
    pane()->selectCase(0);
    pane()->findChild<QPushButton*>("caseOpen")->click();
    EXPECT_EQ(textOf(objectWindow()), Awkward);
    EXPECT_EQ(objectWindow()->path(), file("edit.sed.cases/k.in"));
    objectWindow()->menuItem("undoAction")->trigger();
    EXPECT_EQ(textOf(objectWindow()), "typed\n");
    EXPECT_TRUE(objectWindow()->path().isEmpty());
}

TEST_F(CasePaneTest, AutoRunRunsTheCasesAfterAChangeUnderItsGuard) {
    ASSERT_TRUE(QDir().mkpath(cases()));
    writeBytes(file("edit.sed.cases/k.in"), "a\n");
    writeBytes(file("edit.sed.cases/k.ok"), "b\n");
    startWith("s/a/x/\n");
    scriptWindow()->autoRunAction()->trigger();
    ASSERT_TRUE(scriptWindow()->autoRunAction()->isChecked());
    const auto settled = [&] {
        return QTest::qWaitFor([&] { return !pane()->autoScheduled() && !pane()->running(); },
                               20000);
    };
    scriptWindow()->editor()->setBytes("s/a/b/\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == "ケース 1/1 合格"; }, 20000));
    scriptWindow()->editor()->setBytes("s/a/c/\n");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pane()->caseState(0) == CasePane::State::Failed; }, 20000));
    EXPECT_EQ(count(), "ケース 0/1 合格");

    // Sandboxed as auto-run is: a script that writes a file fails instead of writing.
    scriptWindow()->editor()->setBytes("s/a/b/w " + QFile::encodeName(file("written")) + "\n");
    ASSERT_TRUE(settled());
    EXPECT_EQ(pane()->caseState(0), CasePane::State::Failed);
    EXPECT_FALSE(QFile::exists(file("written")));

    // A language the guard holds for F5 does not run its cases by itself.
    scriptWindow()->setListIndex(1);
    scriptWindow()->editor()->setBytes("echo b\n");
    ASSERT_TRUE(settled());
    EXPECT_EQ(pane()->caseState(0), CasePane::State::NotRun);

    // A change ends a run under way.
    scriptWindow()->setListIndex(0);
    pane()->runAll();
    ASSERT_TRUE(pane()->running());
    scriptWindow()->editor()->setBytes("s/a/b/\n");
    EXPECT_FALSE(pane()->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == "ケース 1/1 合格"; }, 20000));

    // The program's end takes a waiting run of the cases with it.
    scriptWindow()->editor()->setBytes("s/a/x/\n");
    ASSERT_TRUE(pane()->autoScheduled());
    app->stop();
    EXPECT_FALSE(pane()->autoScheduled());
    EXPECT_FALSE(pane()->running());
}

// The pid the case's shell wrote into the file, once it has.
qint64 pidIn(const QString& path) {
    qint64 pid = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile f(path);
            pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
            return pid > 0;
        },
        10000));
    return pid;
}
bool processGone(qint64 pid) {
    return QTest::qWaitFor([&] { return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH; }, 10000);
}

TEST_F(CasePaneTest, AutoRunCasesStopAtTheTimeLimitAndWithTheProgram) {
    ASSERT_TRUE(QDir().mkpath(cases()));
    writeBytes(file("edit.sed.cases/k.in"), "a\n");
    writeBytes(file("edit.sed.cases/k.ok"), "b\n");
    startWith("s/a/b/\n");
    scriptWindow()->setListIndex(1); // sh, let auto-run by the user
    scriptWindow()->allowLanguageAction()->trigger();
    scriptWindow()->autoRunAction()->trigger();
    const QString pidFile = file("case.pid");
    // The case's object alone holds "a": the panel's own auto-run of the script ends at once.
    scriptWindow()->editor()->setBytes("grep -q a 'Object.$$$' || exit 0\necho $$ > '" +
                                       QFile::encodeName(pidFile) + "'; exec sleep 100\n");
    const qint64 pid = pidIn(pidFile);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return scriptWindow()->reported() == casesTimedOutMessage(AutoRunTimeLimitMs / 1000);
        },
        AutoRunTimeLimitMs + 10000));
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(pane()->caseState(0), CasePane::State::NotRun);

    // F5's run of the cases ends with the program.
    QFile::remove(pidFile);
    pane()->runAll();
    const qint64 second = pidIn(pidFile);
    app->stop();
    EXPECT_TRUE(processGone(second));
}

// A chain's cases (CHAIN.chain.cases) run the whole chain in the pane, whichever step shows, as
// `ruvex --test` runs them: by F5's templates, and by auto-run's after a change.
TEST_F(CasePaneTest, AChainsCasesRunTheWholeChainAsTestDoes) {
    writeBytes(progFile("Ruvex.cfg"),
               "SED,sed -f scr obj > res,sed\nGAWK,gawk -f scr obj > res,awk\n");
    writeBytes(file("two.chain"), "ruvex-chain 1\nstep SED\ninline 7\ns/a/b/\n\n"
                                  "step GAWK\ninline 17\n{ print $0 \"!\" }\n\n");
    ASSERT_TRUE(QDir().mkpath(file("two.chain.cases")));
    // Passed by the chain alone, by its first step alone, by its second step alone.
    const struct {
        const char* name;
        QByteArray in, ok;
    } files[] = {{"chain", "a\n", "b!\n"}, {"first", "c\n", "c\n"}, {"second", "a\n", "a!\n"}};
    for (const auto& f : files) {
        writeBytes(file(QStringLiteral("two.chain.cases/%1.in").arg(f.name)), f.in);
        writeBytes(file(QStringLiteral("two.chain.cases/%1.ok").arg(f.name)), f.ok);
    }

    // --test of the built program over the same chain and cases, from the same program folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(RUVEX_EXECUTABLE), progFile("ruvex")));
    QProcess test;
    test.start(progFile("ruvex"), {"--test", file("two.chain")});
    ASSERT_TRUE(test.waitForFinished(20000));
    EXPECT_EQ(test.exitCode(), 1) << test.readAllStandardError().toStdString();
    std::vector<CasePane::State> expected;
    for (const QByteArray& line : test.readAllStandardOutput().split('\n')) {
        if (line.startsWith("ok "))
            expected.push_back(CasePane::State::Passed);
        else if (line.startsWith("not ok "))
            expected.push_back(CasePane::State::Failed);
    }
    ASSERT_EQ(expected,
              (std::vector<CasePane::State>{CasePane::State::Passed, CasePane::State::Failed,
                                            CasePane::State::Failed}));

    scriptArg = file("two.chain");
    start();
    ASSERT_EQ(scriptWindow()->steps()->count(), 2);
    ASSERT_EQ(pane()->caseCount(), 3);
    const auto states = [&] {
        std::vector<CasePane::State> out;
        for (qsizetype row = 0; row < pane()->caseCount(); ++row)
            out.push_back(pane()->caseState(row));
        return out;
    };
    for (const int shown : {0, 1}) {
        SCOPED_TRACE(shown);
        scriptWindow()->steps()->setCurrent(shown);
        runAllAndWait();
        EXPECT_EQ(states(), expected);
    }
    // Auto-run's cases after a change of the step shown: the whole chain again.
    scriptWindow()->autoRunAction()->trigger();
    scriptWindow()->editor()->replaceText("{ print $0 \"?\" }\n");
    scriptWindow()->editor()->replaceText("{ print $0 \"!\" }\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return states() == expected; }, 20000));

    // A step without a language is told, and nothing runs.
    scriptWindow()->autoRunAction()->trigger();
    scriptWindow()->setListIndex(-1);
    pane()->runAll();
    EXPECT_FALSE(pane()->running());
    EXPECT_EQ(scriptWindow()->reported(), stepNoLanguageMessage(2));
}

} // namespace
} // namespace ruvex
