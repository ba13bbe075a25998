#include "run/grepmatches.h"
#include "settings/panelsettings.h"
#include "ui/app/autorun.h"
#include "ui/editor/scriptmarks.h"
#include "ui/messages.h"
#include "ui/uitest.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QToolTip>
#include <cerrno>
#include <csignal>

namespace ruvex {
namespace {

using namespace ruvex::test;

// Every run's wait made through the options: auto-run must make none.
class AutoRun : public AppFixture {
protected:
    int modalWaits = 0;

    void SetUp() override {
        AppFixture::SetUp();
        waiterFactory = [this](QWidget*) {
            ++modalWaits;
            return std::unique_ptr<BatchWaiter>(std::make_unique<PlainBatchWaiter>());
        };
    }
    void startWithShell() {
        writeBytes(progFile("Ruvex.cfg"),
                   "SED,sed -f scr obj > res,sed\nSH,sh scr > res,sh\nGAWK,gawk -f scr obj > "
                   "res,awk\nGREP,grep com obj > res,grep\n");
        start();
        scriptWindow()->setListIndex(0);
    }
    void autoRunOn() { scriptWindow()->autoRunAction()->trigger(); }
    // The shell is neither sandboxed nor known to only read: auto-run only once the user says so.
    void shellAllowed() {
        scriptWindow()->setListIndex(1);
        scriptWindow()->allowLanguageAction()->trigger();
    }
    // The batch's group id, as the script wrote it to the file.
    qint64 groupOf(const QString& name) {
        qint64 pgid = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QFile file(progFile(name));
                pgid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
                return pgid > 0;
            },
            10000));
        return pgid;
    }
    static bool groupGone(qint64 pgid) {
        return pgid > 0 && ::kill(-pid_t(pgid), 0) == -1 && errno == ESRCH;
    }
};

TEST_F(AutoRun, TypingRunsAfterThePauseInPlaceWithoutTheIndicatorOrTheFocus) {
    startWithShell();
    objectWindow()->editor()->setBytes("a cat\ncat\n");
    autoRunOn();
    EXPECT_EQ(readBytes(progFile(PanelSettingsFileName)), "autorun=on\n");
    activate(scriptWindow());
    QTest::keyClicks(scriptWindow()->editor(), "s/cat/dog/g");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "a dog\ndog\n"; }, 10000));
    EXPECT_EQ(modalWaits, 0);
    EXPECT_EQ(QApplication::activeWindow(), scriptWindow());
    EXPECT_EQ(readBytes(progFile("Script.$$$")), "s/cat/dog/g");

    // The object and the language count as changes too.
    objectWindow()->editor()->setBytes("cat\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "dog\n"; }, 10000));
    scriptWindow()->editor()->setBytes("cat");
    scriptWindow()->setListIndex(3);
    objectWindow()->editor()->setBytes("cat\nno\ncats\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "cat\ncats\n"; }, 10000));

    // The result keeps its scroll position where the text allows.
    QByteArray many;
    for (int i = 0; i < 400; ++i)
        many += "cat " + QByteArray::number(i) + "\n";
    objectWindow()->editor()->setBytes(many);
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == many; }, 10000));
    resultWindow()->editor()->setFirstVisibleTextLine(200);
    objectWindow()->editor()->setBytes(many + "cat end\n");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return textOf(resultWindow()) == many + "cat end\n"; }, 10000));
    EXPECT_EQ(resultWindow()->editor()->firstVisibleTextLine(), 200);

    // Off: a change runs nothing.
    scriptWindow()->autoRunAction()->trigger();
    EXPECT_EQ(readBytes(progFile(PanelSettingsFileName)), "autorun=off\n");
    objectWindow()->editor()->setBytes("cat again\n");
    EXPECT_FALSE(app->autoRunScheduled());
    EXPECT_EQ(textOf(resultWindow()), many + "cat end\n");
    EXPECT_EQ(modalWaits, 0);
}

TEST_F(AutoRun, ChangeDuringARunEndsItsGroupAndRunsAgain) {
    startWithShell();
    shellAllowed();
    autoRunOn();
    // The user types while the run waits: the edit comes from within its event loop.
    qint64 first = 0;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        QFile file(progFile("pgid"));
        if (!file.open(QIODevice::ReadOnly) || (first = file.readAll().trimmed().toLongLong()) <= 0)
            return;
        typist.stop();
        ASSERT_TRUE(app->autoRunning());
        scriptWindow()->editor()->setBytes("echo done");
    });
    typist.start(10);
    scriptWindow()->editor()->setBytes("cut -d' ' -f5 /proc/$$/stat > pgid; sleep 60 & wait");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "done\n"; }, 10000));
    ASSERT_GT(first, 0);
    EXPECT_TRUE(groupGone(first));
    EXPECT_TRUE(scriptWindow()->reported().isEmpty()) << scriptWindow()->reported().toStdString();
}

// The batch of an auto-run runs while control stays with the event loop that was running: no
// loop of the run's own waits in between, so the caller sees the run under way and the texts
// as they are; the run's input is the work files written when it started.
TEST_F(AutoRun, RunsWithoutALoopOfItsOwn) {
    startWithShell();
    shellAllowed();
    autoRunOn();
    scriptWindow()->editor()->setBytes("cat Object.$$$ > res; cut -d' ' -f5 /proc/$$/stat > pgid; "
                                       "sleep 60");
    objectWindow()->editor()->setBytes("first\n");
    // Seen from here, not from within a loop the run made: true only while it runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->autoRunning(); }, 10000));
    const qint64 group = groupOf("pgid");
    EXPECT_EQ(readBytes(progFile("Object.$$$")), "first\n");
    // A change ends that run and starts another after the pause.
    scriptWindow()->editor()->setBytes("echo second");
    ASSERT_TRUE(QTest::qWaitFor([&] { return groupGone(group); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "second\n"; }, 10000));
    EXPECT_EQ(modalWaits, 0);
}

// A half-typed script that would write a file or run a command does neither while auto-run
// runs it: sed and gawk are sandboxed, shell syntax on grep's first line waits for F5, and a tool
// of unknown reach waits for the user's say-so, which the settings file keeps.
TEST_F(AutoRun, RunsNothingTheUserDidNotAskFor) {
    startWithShell();
    autoRunOn();
    const QString made = progFile("made");
    const struct {
        const char* what;
        int language;
        QByteArray script;
        QString reported; // part of the script window's status bar
    } cases[] = {
        {"sed w", 0, "w made\n", "sandbox"},
        {"sed e", 0, "e touch made\n", "sandbox"},
        {"sed s///w", 0, "s/a/b/w made\n", "sandbox"},
        {"gawk system()", 2, "BEGIN { system(\"touch made\") }\n", "sandbox"},
        {"gawk print >", 2, "BEGIN { print 1 > \"made\" }\n", "sandbox"},
        {"; in grep's com", 3, "a; touch made", "シェルの記号"},
        {"$() in grep's com", 3, "$(touch made)", "シェルの記号"},
        {"the shell", 1, "touch made\n", "SH は自動実行しません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scriptWindow()->setListIndex(c.language);
        scriptWindow()->editor()->setBytes(c.script);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !app->autoRunScheduled() && !app->busy(); }, 10000));
        EXPECT_FALSE(QFile::exists(made));
        EXPECT_TRUE(scriptWindow()->reported().contains(c.reported))
            << scriptWindow()->reported().toStdString();
    }
    EXPECT_EQ(modalWaits, 0);

    // Allowed, the shell auto-runs, and the setting stays for the next start.
    scriptWindow()->setListIndex(1);
    scriptWindow()->allowLanguageAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(made); }, 10000));
    EXPECT_EQ(readBytes(progFile(PanelSettingsFileName)), "autorun=on\nallow=SH\n");
    app.reset();
    start();
    scriptWindow()->setListIndex(1);
    EXPECT_TRUE(scriptWindow()->allowLanguageAction()->isChecked());
    scriptWindow()->setListIndex(0);
    EXPECT_FALSE(scriptWindow()->allowLanguageAction()->isChecked());
    // F5 runs the script as it is.
    QFile::remove(made);
    scriptWindow()->editor()->setBytes("w made\n");
    press(scriptWindow(), Qt::Key_F5);
    EXPECT_TRUE(QFile::exists(made));
}

// What the first line gives the tool decides: an option that writes, or a file other than the
// object, waits for F5 and is told; harmless options run.
TEST_F(AutoRun, OptionsOfTheFirstLineThatWriteOrReadElsewhereWaitForF5) {
    writeBytes(progFile("Ruvex.cfg"), "SEDCOM,sed com obj > res,sed\nGAWKCOM,gawk com obj > "
                                      "res,awk\nGREP,grep com obj > res,grep\n");
    start();
    autoRunOn();
    const QString marker = progFile("marker");
    writeBytes(marker, "hello\n");
    objectWindow()->editor()->setBytes("hello\n");
    const struct {
        int language; // 0 SEDCOM, 1 GAWKCOM, 2 GREP
        QByteArray line;
        QString held; // the word told; empty: it runs, giving result
        QByteArray result = {};
    } cases[] = {
        {0, "-i s/hello/X/ marker", "-i"},
        {0, "-i s/hello/X/ " + marker.toUtf8(), "-i"},
        {0, "-ni.bak s/hello/X/ marker", "-ni.bak"},
        {0, "--in-place s/hello/X/ marker", "--in-place"},
        {0, "s/hello/X/ -i marker", "-i"},
        {0, "-s -i -E s/hello/X/ marker", "-i"},
        {0, "-n s/hello/X/p marker", "marker"},
        {1, "-omarker 1", "-omarker"},
        {1, "--pretty-print=marker 1", "--pretty-print=marker"},
        {1, "--dump-variables=marker 1", "--dump-variables=marker"},
        {1, "--profile=marker 1", "--profile=marker"},
        {1, "-pmarker 1", "-pmarker"},
        {1, "--debug 1", "--debug"},
        {2, "-f /dev/zero", "-f"},
        {2, "-r root /", "-r"},
        {2, "hello marker", "marker"},
        {0, "-nE s/hel+o/X/p", "", "X\n"},
        {1, "-F l -v x=1 '{ print $1 x }'", "", "he1\n"},
        {2, "-i -e HELLO", "", "hello\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        resultWindow()->editor()->setBytes("");
        scriptWindow()->setListIndex(c.language);
        scriptWindow()->editor()->setBytes(c.line + "\n");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !app->autoRunScheduled() && !app->busy(); }, 10000));
        EXPECT_EQ(readBytes(marker), "hello\n");
        EXPECT_FALSE(QFile::exists(progFile("marker.bak")));
        if (c.held.isEmpty()) {
            EXPECT_EQ(textOf(resultWindow()), c.result);
            EXPECT_TRUE(scriptWindow()->reported().isEmpty())
                << scriptWindow()->reported().toStdString();
        } else {
            EXPECT_EQ(scriptWindow()->reported(), autoRunOptionHeldMessage(c.held));
        }
    }
    EXPECT_EQ(modalWaits, 0);
    // F5 runs what the user asked for.
    scriptWindow()->setListIndex(0);
    scriptWindow()->editor()->setBytes("-i s/hello/X/ marker\n");
    press(scriptWindow(), Qt::Key_F5);
    EXPECT_EQ(readBytes(marker), "X\n");
}

// An auto-run that would take the machine's memory, or write without end, is ended by its limit
// and told; F5 runs the same script unbounded.
TEST_F(AutoRun, LimitsEndARunAndAreTold) {
    startWithShell();
    autoRunOn();
    const struct {
        const char* what;
        int language; // 0 SED, 2 GAWK
        QByteArray object;
        QByteArray script;
        QString told;
    } cases[] = {
        {"gawk past the address space", 2, "a\n", "BEGIN { x = sprintf(\"%*s\", 3e9, \"\") }\n",
         autoRunMemoryLimitMessage(boundedRunMemory())},
        {"a result past its limit", 0, QByteArray(1023, 'x').append('\n').repeated(4096), "p;p\n",
         autoRunOutputLimitMessage(AutoRunObjectLimit)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scriptWindow()->clearReport();
        scriptWindow()->setListIndex(c.language);
        objectWindow()->editor()->setBytes(c.object);
        scriptWindow()->editor()->setBytes(c.script);
        ASSERT_TRUE(QTest::qWaitFor([&] { return scriptWindow()->reported() == c.told; }, 20000))
            << scriptWindow()->reported().toStdString();
        EXPECT_FALSE(app->busy());
        EXPECT_LE(QFileInfo(progFile("Result.$$$")).size(), AutoRunObjectLimit);
    }
    EXPECT_EQ(modalWaits, 0);
    // F5 is not bounded: the whole result, three times the object.
    scriptWindow()->autoRunAction()->trigger();
    press(scriptWindow(), Qt::Key_F5);
    EXPECT_EQ(QFileInfo(progFile("Result.$$$")).size(), 3 * 4096 * 1024);
    EXPECT_EQ(resultWindow()->editor()->byteLength(), 3 * 4096 * 1024);
}

// The match run asks grep again only after the main run found lines within its limits.
TEST_F(AutoRun, MatchRunOnlyAfterAMainRunThatSucceeded) {
    startWithShell();
    autoRunOn();
    scriptWindow()->setListIndex(3);
    objectWindow()->editor()->setBytes("abc\n");
    const struct {
        QByteArray script;
        bool matched;
    } cases[] = {
        {"[abc", false}, // grep refuses the pattern
        {"b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        QFile::remove(progFile(MatchBatchName));
        objectWindow()->clearReport();
        scriptWindow()->editor()->setBytes(c.script);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !app->autoRunScheduled() && !app->busy(); }, 10000));
        EXPECT_EQ(QFile::exists(progFile(MatchBatchName)), c.matched);
        EXPECT_TRUE(objectWindow()->reported().isEmpty())
            << objectWindow()->reported().toStdString();
    }
}

// F5 during an auto-run ends the auto-run's group and runs modally.
TEST_F(AutoRun, F5DuringAnAutoRunEndsItAndRunsModally) {
    startWithShell();
    shellAllowed();
    autoRunOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->autoRunScheduled() && !app->autoRunning(); }));
    qint64 group = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QFile file(progFile("pgid"));
        if (!file.open(QIODevice::ReadOnly) || (group = file.readAll().trimmed().toLongLong()) <= 0)
            return;
        user.stop();
        scriptWindow()->menuItem("runAction")->trigger();
    });
    user.start(10);
    scriptWindow()->editor()->setBytes("[ -f second ] && { echo modal; exit 0; }; : > second\n"
                                       "cut -d' ' -f5 /proc/$$/stat > pgid; sleep 60 & wait\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "modal\n"; }, 10000));
    EXPECT_EQ(modalWaits, 1);
    ASSERT_GT(group, 0);
    EXPECT_TRUE(groupGone(group));
}

TEST_F(AutoRun, LongRunIsStoppedAfterTheLimitAndTold) {
    startWithShell();
    shellAllowed();
    autoRunOn();
    scriptWindow()->editor()->setBytes("cut -d' ' -f5 /proc/$$/stat > pgid; sleep 60 & wait");
    const qint64 group = groupOf("pgid");
    ASSERT_GT(group, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return groupGone(group); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return scriptWindow()->reported().contains("自動実行を 5 秒で中止しました"); }, 5000))
        << scriptWindow()->reported().toStdString();
    EXPECT_FALSE(app->autoRunning());
}

// An object over the limit auto-runs over its first 10 MiB, cut at a line end, and the result
// window says so; F5 runs the whole, and 結果をオブジェクトへ puts a head's result over the head
// only.
TEST_F(AutoRun, BigObjectRunsOverItsBeginningAndF5OverTheWhole) {
    startWithShell();
    autoRunOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->autoRunning(); }));
    scriptWindow()->editor()->setBytes("s/x/y/g");
    QByteArray big = QByteArray(63, 'x') + '\n';
    big = big.repeated(AutoRunObjectLimit / big.size()) + "tail\n";
    const QByteArray head = big.first(big.size() - 5);
    objectWindow()->editor()->setBytes(big);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !app->autoRunScheduled() && !app->autoRunning() && !app->busy(); }, 10000));
    EXPECT_EQ(readBytes(progFile("Object.$$$")), head);
    QByteArray headResult = head;
    headResult.replace('x', 'y');
    ASSERT_EQ(textOf(resultWindow()).size(), headResult.size());
    EXPECT_TRUE(textOf(resultWindow()) == headResult);
    EXPECT_EQ(resultWindow()->resultNote(), "先頭 10 MB で自動実行 (F5 で全体を実行)");
    EXPECT_FALSE(resultWindow()->resultStale());
    EXPECT_EQ(modalWaits, 0);

    // Back to the object: the head's result over the head, the tail as it was.
    item(scriptWindow(), "resultToObjectAction")->trigger();
    EXPECT_TRUE(textOf(objectWindow()) == headResult + "tail\n");
    press(objectWindow(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(textOf(objectWindow()) == big);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !app->autoRunScheduled() && !app->autoRunning() && !app->busy(); }, 10000));

    press(scriptWindow(), Qt::Key_F5);
    EXPECT_EQ(QFileInfo(progFile("Object.$$$")).size(), big.size());
    EXPECT_EQ(resultWindow()->editor()->byteLength(), big.size());
    EXPECT_EQ(resultWindow()->resultNote(), "");
}

TEST_F(AutoRun, SettingIsKeptAcrossAStart) {
    start();
    autoRunOn();
    app.reset();
    start();
    EXPECT_TRUE(scriptWindow()->autoRunAction()->isChecked());
    writeBytes(progFile(PanelSettingsFileName), "autorun=off\n");
    app.reset();
    start();
    EXPECT_FALSE(scriptWindow()->autoRunAction()->isChecked());
    // Ruvex.cf2 keeps its seven lines.
    app->stop();
    EXPECT_EQ(readBytes(progFile("Ruvex.cf2")).count('\n'), 7);
}

TEST_F(AutoRun, CtrlEnterRunsInEveryWindow) {
    start();
    scriptWindow()->setListIndex(0);
    objectWindow()->editor()->setBytes("cat\n");
    scriptWindow()->editor()->setBytes("s/cat/dog/");
    PanelWindow* windows[] = {scriptWindow(), objectWindow(), resultWindow()};
    for (PanelWindow* w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        resultWindow()->editor()->setBytes("");
        const int before = modalWaits;
        press(w, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(modalWaits, before + 1);
        EXPECT_EQ(textOf(resultWindow()), "dog\n");
        EXPECT_EQ(textOf(scriptWindow()), "s/cat/dog/") << "no line break typed";
    }
    press(objectWindow(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(modalWaits, 4);
}

using Severity = Diagnostic::Severity;

int markerLineMask(TextArea* area, int line) {
    return int(area->markersAtLine(line) &
               ((1u << ScriptMarks::ErrorMarker) | (1u << ScriptMarks::WarningMarker)));
}
bool underlined(TextArea* area, int indicator, long position) {
    return area->indicatorValueAt(indicator, position) != 0;
}

TEST_F(AutoRun, ToolMessagesMarkTheScriptLine) {
    startWithShell();
    struct Case {
        const char* name;
        int language; // 0 SED, 2 GAWK, 3 GREP
        QByteArray script;
        int line;         // 0-based
        long underlineAt; // byte in the line, -1: the line's start
        Severity severity;
        QString status;
    };
    const Case cases[] = {
        {"sed unknown command", 0, "p\nk\n", 1, -1, Severity::Error,
         "sed: file スクリプト line 2: unknown command: `k'"},
        {"sed unterminated s", 0, "p\np\ns/a/b\n", 2, -1, Severity::Error,
         "sed: file スクリプト line 3: unterminated `s' command"},
        {"sed unmatched brace", 0, "{\np\n", 0, -1, Severity::Error,
         "sed: file スクリプト line 1: unmatched `{'"},
        // gawk names the line after, where it met the line end; its echo is line 2.
        {"gawk unexpected newline", 2, "BEGIN {\n  x = (1 +\n}\n", 1, 9, Severity::Error,
         "gawk: スクリプト:3: unexpected newline or end of string"},
        {"gawk caret", 2, "{ if ($0 ~ /[a/) print }\n", 0, 12, Severity::Error,
         "gawk: スクリプト:1: unterminated regexp"},
        {"gawk warning", 2, "BEGIN { x = 1 }\nBEGIN { x = \"a\\q\" }\n", 1, -1, Severity::Warning,
         "gawk: スクリプト:2: warning: escape sequence `\\q' treated as plain `q'"},
        {"grep unmatched bracket", 3, "[abc\n", 0, -1, Severity::Error,
         "grep: Unmatched [, [^, [:, [., or [="},
    };
    TextArea* area = scriptWindow()->editor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area->setBytes(c.script);
        objectWindow()->editor()->setBytes("a b\n");
        scriptWindow()->setListIndex(c.language);
        press(scriptWindow(), Qt::Key_F5);
        EXPECT_EQ(scriptWindow()->reported().left(c.status.size()), c.status)
            << scriptWindow()->reported().toStdString();
        EXPECT_EQ(scriptWindow()->marks().markedLines(), QVector<int>{c.line});
        const bool warning = c.severity == Severity::Warning;
        EXPECT_EQ(markerLineMask(area, c.line),
                  1 << (warning ? ScriptMarks::WarningMarker : ScriptMarks::ErrorMarker));
        const long start = long(area->lineStart(c.line));
        const int indicator = warning ? ScriptMarks::WarningIndicator : ScriptMarks::ErrorIndicator;
        const int other = warning ? ScriptMarks::ErrorIndicator : ScriptMarks::WarningIndicator;
        const long at = start + std::max(0L, c.underlineAt);
        EXPECT_TRUE(underlined(area, indicator, at));
        EXPECT_FALSE(underlined(area, other, at));
        if (c.underlineAt > 0) {
            EXPECT_FALSE(underlined(area, indicator, start)) << "only from the column";
        }
    }

    // The script's own file name replaces the work file's.
    scriptWindow()->document()->setPath(file("edit.sed"));
    area->setBytes("p\nk\n");
    scriptWindow()->setListIndex(0);
    press(scriptWindow(), Qt::Key_F5);
    EXPECT_EQ(scriptWindow()->reported(), "sed: file edit.sed line 2: unknown command: `k'");

    // A successful run takes the marks away.
    area->setBytes("p\n");
    press(scriptWindow(), Qt::Key_F5);
    EXPECT_TRUE(scriptWindow()->marks().markedLines().isEmpty());
    EXPECT_FALSE(underlined(area, ScriptMarks::ErrorIndicator, 0));
}

// F4 and Shift+F4 work from every window, and the status bar follows the caret from mark to
// mark with the message of the line it is on.
TEST_F(AutoRun, F4FromAnyWindowAndTheMessageOfTheCaretsLine) {
    startWithShell();
    TextArea* area = scriptWindow()->editor();
    area->setBytes("BEGIN { x = \"a\\q\" }\n{ }\n{ print ( }\n{ }\n");
    objectWindow()->editor()->setBytes("a\n");
    scriptWindow()->setListIndex(2);
    press(scriptWindow(), Qt::Key_F5);
    ASSERT_EQ(scriptWindow()->marks().markedLines(), (QVector<int>{0, 2}));
    // The status bar counts them.
    const auto* counts = scriptWindow()->findChild<QLabel*>("marksCount");
    EXPECT_EQ(counts->text(), "エラー 1・警告 1");
    EXPECT_FALSE(counts->isHidden());
    const QString first = scriptWindow()->marks().messageAt(0);
    const QString third = scriptWindow()->marks().messageAt(2);
    ASSERT_TRUE(first.contains("Script.$$$:1:")) << first.toStdString();
    ASSERT_TRUE(third.contains("Script.$$$:3:")) << third.toStdString();
    area->goTo({1, 1});
    // F5 left the result window in front: F4 there goes to the script's next message line.
    press(resultWindow(), Qt::Key_F4);
    EXPECT_EQ(area->caretPlace().line, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == scriptWindow(); }));
    // The caret's move is told once the area has drawn it.
    const auto told = [&](const QString& message) {
        const QString wanted = QString(message).replace("Script.$$$", "スクリプト");
        return QTest::qWaitFor([&] { return scriptWindow()->reported() == wanted; });
    };
    EXPECT_TRUE(told(third)) << scriptWindow()->reported().toStdString();
    press(objectWindow(), Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(area->caretPlace().line, 1);
    EXPECT_TRUE(told(first)) << scriptWindow()->reported().toStdString();

    // The mouse resting on the marked line (or on its marker in the margin) shows the message;
    // over the text, the explanation of the part under it follows on a line of its own.
    const qsizetype third0 = area->lineStart(2);
    const int y = area->pointAt(third0).y() + 2;
    restOn(area, third0 + 3, QPoint(40, y));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text().section('\n', 0, 0) == third; }))
        << QToolTip::text().toStdString();
    emit area->restEnded();
    restOn(area, -1, QPoint(2, y)); // over the margin: no position
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == third; }));
}

TEST_F(AutoRun, F4ShiftF4AndConsoleClickMoveToTheMarkedLines) {
    startWithShell();
    // A warning on line 1, a syntax error on line 3.
    TextArea* area = scriptWindow()->editor();
    area->setBytes("BEGIN { x = \"a\\q\" }\n{ }\n{ print ( }\n{ }\n");
    objectWindow()->editor()->setBytes("a\n");
    scriptWindow()->setListIndex(2);
    press(scriptWindow(), Qt::Key_F5);
    ASSERT_EQ(scriptWindow()->marks().markedLines(), (QVector<int>{0, 2}))
        << resultWindow()->consoleText().toStdString();
    auto cursorLine = [area] { return area->caretPlace().line - 1; };
    area->goTo({1, 1});
    const struct {
        Qt::KeyboardModifiers mods;
        int line;
    } moves[] = {{Qt::NoModifier, 2},
                 {Qt::NoModifier, 0},
                 {Qt::NoModifier, 2},
                 {Qt::ShiftModifier, 0},
                 {Qt::ShiftModifier, 2}};
    for (const auto& m : moves) {
        press(scriptWindow(), Qt::Key_F4, m.mods);
        EXPECT_EQ(cursorLine(), m.line);
    }

    // A click on the console's message about line 3 brings the cursor there.
    ASSERT_TRUE(resultWindow()->consoleShown());
    TextArea* console = resultWindow()->findChild<TextArea*>("consoleText");
    const QStringList lines = resultWindow()->consoleText().split('\n');
    int target = -1;
    for (int i = 0; i < lines.size(); ++i)
        // The console names the script as the user knows it, not by its work file.
        if (lines[i].startsWith("gawk: スクリプト:3:"))
            target = i;
    ASSERT_GE(target, 0) << resultWindow()->consoleText().toStdString();
    area->goTo({2, 1});
    activate(resultWindow());
    console->scrollToLine(target);
    ASSERT_TRUE(drainEvents());
    const QPoint at = console->pointAt(console->lineStart(target)) + QPoint(2, 3);
    QTest::mouseClick(console->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(cursorLine(), 2);
    EXPECT_TRUE(QTest::qWaitForWindowActive(scriptWindow()));
}

} // namespace
} // namespace ruvex
