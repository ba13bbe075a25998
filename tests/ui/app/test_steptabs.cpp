// The script window's steps: tabs over the one text area, each step with its own text, undo
// history and language; each step's output in the result window; an auto-run that reruns only
// the steps from the one changed.
#include "run/chainfile.h"
#include "run/runscheduler.h"
#include "ui/app/runcontroller.h"
#include "ui/messages.h"
#include "ui/uitest.h"
#include "ui/views/diffview.h"
#include "ui/windows/librarymenu.h"
#include "ui/windows/steptabs.h"

#include <QTabBar>
#include <QToolBar>

namespace ruvex {
namespace {

using namespace ruvex::test;

class Steps : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeBytes(progFile("Ruvex.cfg"),
                   "SED,sed -f scr obj > res,sed\nGAWK,gawk -f scr obj > res,awk\n"
                   "GREP,grep -f scr obj > res,grep\n");
        start();
        scriptWindow()->setListIndex(0);
    }
    StepTabs* steps() const { return scriptWindow()->steps(); }
    // Quit, which keeps what is unsaved, and the next start in the same program folder.
    void quitAndStartAgain() {
        scriptWindow()->action(PanelItem::Quit)->trigger();
        ASSERT_EQ(quits, 1);
        app.reset();
        common = Common{};
        quits = 0;
        start();
    }
    QTabBar* bar() const { return steps()->bar(); }
    // sed | gawk | grep over a small object.
    void threeSteps() {
        objectWindow()->editor()->setBytes("a1\nc2\na3\n");
        scriptWindow()->editor()->setBytes("s/a/b/\n");
        steps()->addStep();
        scriptWindow()->setListIndex(1);
        scriptWindow()->editor()->setBytes("{ print $0 \"!\" }\n");
        steps()->addStep();
        scriptWindow()->setListIndex(2);
        scriptWindow()->editor()->setBytes("b\n");
    }
};

TEST_F(Steps, AddedRemovedAndMovedEachWithItsOwnTextUndoAndLanguage) {
    // One step: the window as it always was.
    EXPECT_EQ(steps()->count(), 1);
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_FALSE(steps()->removeAction()->isEnabled());
    activate(scriptWindow());
    scriptWindow()->editor()->setFocus();
    QTest::keyClicks(scriptWindow()->editor(), "s/x/y/");

    steps()->addAction()->trigger();
    EXPECT_EQ(steps()->count(), 2);
    EXPECT_EQ(steps()->current(), 1);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->count(), 2);
    // The bar stands over the text area, which makes room for it.
    EXPECT_LE(bar()->geometry().bottom(), scriptWindow()->editor()->geometry().top());
    EXPECT_EQ(textOf(scriptWindow()), "");
    EXPECT_FALSE(scriptWindow()->editor()->isUndoAvailable());
    EXPECT_EQ(scriptWindow()->language(), 0); // the step before's language
    scriptWindow()->setListIndex(1);
    QTest::keyClicks(scriptWindow()->editor(), "{print}");
    EXPECT_EQ(bar()->tabText(1), stepTabText(2, "GAWK", 7, true, false));

    // Back on step 1: its text, language and undo history, not step 2's.
    bar()->setCurrentIndex(0);
    EXPECT_EQ(steps()->current(), 0);
    EXPECT_EQ(textOf(scriptWindow()), "s/x/y/");
    EXPECT_EQ(scriptWindow()->language(), 0);
    scriptWindow()->editor()->undo();
    EXPECT_NE(textOf(scriptWindow()), "s/x/y/");
    EXPECT_EQ(steps()->script(1), QByteArrayView("{print}"));
    scriptWindow()->editor()->redo();
    EXPECT_EQ(textOf(scriptWindow()), "s/x/y/");
    bar()->setCurrentIndex(1);
    EXPECT_EQ(scriptWindow()->language(), 1);
    EXPECT_TRUE(scriptWindow()->editor()->isUndoAvailable());
    scriptWindow()->editor()->undo();
    EXPECT_NE(textOf(scriptWindow()), "{print}");
    scriptWindow()->editor()->redo();

    // Moved left: the order changes, the text shown stays.
    steps()->leftAction()->trigger();
    EXPECT_EQ(steps()->current(), 0);
    EXPECT_EQ(steps()->script(0), QByteArrayView("{print}"));
    EXPECT_EQ(steps()->script(1), QByteArrayView("s/x/y/"));
    EXPECT_EQ(steps()->language(1), 0);
    EXPECT_FALSE(steps()->leftAction()->isEnabled());
    EXPECT_TRUE(bar()->tabText(0).startsWith("1 GAWK"));
    steps()->rightAction()->trigger();
    EXPECT_EQ(steps()->script(1), QByteArrayView("{print}"));

    // Removed: the step before shows; the last one cannot go.
    steps()->removeAction()->trigger();
    EXPECT_EQ(steps()->count(), 1);
    EXPECT_EQ(textOf(scriptWindow()), "s/x/y/");
    EXPECT_EQ(scriptWindow()->language(), 0);
    EXPECT_FALSE(bar()->isVisible());
    steps()->removeStep();
    EXPECT_EQ(steps()->count(), 1);
    // Its history is its own still.
    EXPECT_TRUE(scriptWindow()->editor()->isUndoAvailable());
}

TEST_F(Steps, F5RunsTheChainAndEachStepsOutputIsShownWithItsInputInTheDiff) {
    threeSteps();
    press(scriptWindow(), Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "b1!\nb3!\n"; }, 10000));
    EXPECT_EQ(resultWindow()->resultNote(), QString());

    const struct {
        int step;
        QByteArray output;
        QByteArray input;
    } cases[] = {
        {0, "b1\nc2\nb3\n", "a1\nc2\na3\n"},
        {1, "b1!\nc2!\nb3!\n", "b1\nc2\nb3\n"},
        {2, "b1!\nb3!\n", "b1!\nc2!\nb3!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        emit steps()->outputRequested(c.step);
        ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == c.output; }, 10000));
        EXPECT_EQ(resultWindow()->resultNote(), stepOutputNote(c.step + 1));
        // 差分 compares the step's input with its output.
        EXPECT_EQ(app->runController()->resultSource(), QByteArrayView(c.input));
    }
    // The 実行 menu's item is the step shown's.
    steps()->setCurrent(0);
    steps()->outputAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "b1\nc2\nb3\n"; }, 10000));

    // A failing step is marked in its tab and named in the status bar.
    steps()->setCurrent(1);
    scriptWindow()->editor()->setBytes("{ print $0 \n");
    press(scriptWindow(), Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps()->failed() == 1; }, 10000));
    // (A step added to a chain that was never saved is unsaved.)
    EXPECT_EQ(bar()->tabText(1), stepTabText(2, "GAWK", 12, true, true));
    EXPECT_TRUE(scriptWindow()->reported().startsWith(stepFailedMessage(2, 1, {}).left(8)))
        << scriptWindow()->reported().toStdString();
    scriptWindow()->editor()->setBytes("{ print $0 \"!\" }\n");
    press(scriptWindow(), Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !steps()->failed(); }, 10000));
}

TEST_F(Steps, AutoRunRerunsOnlyTheStepsFromTheChangedOne) {
    threeSteps();
    std::vector<int> ran;
    QObject::connect(&app->runController()->scheduler(), &RunScheduler::stageStarting,
                     [&](int step) { ran.push_back(step); });
    scriptWindow()->autoRunAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "b1!\nb3!\n"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->runController()->busy(); }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));

    // Typed in the last step: only it runs again.
    ran.clear();
    activate(scriptWindow());
    scriptWindow()->editor()->setFocus();
    scriptWindow()->editor()->goToEnd();
    QTest::keyClick(scriptWindow()->editor(), Qt::Key_Backspace);
    QTest::keyClicks(scriptWindow()->editor(), "3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "b3!\n"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->runController()->busy(); }));
    EXPECT_EQ(ran.back(), 2);
    EXPECT_TRUE(std::all_of(ran.begin(), ran.end(), [](int s) { return s == 2; }));

    // A change in step 2: steps 2 and 3 run, step 1's output is kept.
    ran.clear();
    steps()->setCurrent(1);
    scriptWindow()->editor()->setBytes("{ print $0 \"?\" }\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(resultWindow()) == "b3?\n"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->runController()->busy(); }));
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 0), 0);
    EXPECT_EQ(ran.back(), 2);
}

TEST_F(Steps, RememberedAtTheStopSavedAsAChainFileAndOpenedAsTabs) {
    threeSteps();
    steps()->setCurrent(1);
    quitAndStartAgain();
    const QList<ChainStep> three{
        {"SED", "s/a/b/\n", {}}, {"GAWK", "{ print $0 \"!\" }\n", {}}, {"GREP", "b\n", {}}};
    ASSERT_EQ(steps()->count(), 3);
    EXPECT_EQ(scriptWindow()->chain().steps, three);
    EXPECT_TRUE(bar()->isVisible());

    // Kept a while after a change with no stop (a program killed then loses no step): a step
    // that is not shown too.
    steps()->setCurrent(2);
    steps()->addStep();
    scriptWindow()->editor()->setBytes("p\n");
    const auto keptSteps = [&] {
        ChainFileError bad;
        const std::optional<Chain> kept = chainParse(readBytes(progFile("Ruvex.chain")), &bad);
        return kept ? kept->steps : QList<ChainStep>();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return keptSteps().size() == 4; }, 10000));
    EXPECT_EQ(keptSteps().mid(0, 3), three);
    EXPECT_EQ(keptSteps()[3], (ChainStep{"GREP", "p\n", {}}));
    steps()->removeStep();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keptSteps() == three; }, 10000));

    // Saved: a chain file with every step inline, and no step differs any more.
    scriptWindow()->saveAs(file("three.chain"));
    ChainFileError error;
    Failure failure;
    const std::optional<Chain> saved = chainFileLoad(file("three.chain"), &error, &failure);
    ASSERT_TRUE(saved) << int(error.kind);
    EXPECT_EQ(saved->steps, three);
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(steps()->differs(k)) << k;
    EXPECT_EQ(scriptWindow()->path(), file("three.chain"));

    // Opened over one step: its steps as tabs, as saved.
    steps()->setTexts({StepText{0, "p\n"}});
    ASSERT_EQ(steps()->count(), 1);
    scriptWindow()->openPath(file("three.chain"));
    ASSERT_EQ(steps()->count(), 3);
    EXPECT_EQ(scriptWindow()->chain().steps, three);
    EXPECT_FALSE(scriptWindow()->differs());
    // A chain file that is not one is told, its line named; the steps stay.
    writeBytes(file("bad.chain"), "ruvex-chain 1\nstep SED\nbogus\n");
    scriptWindow()->openPath(file("bad.chain"));
    EXPECT_TRUE(scriptWindow()->reported().contains("3"))
        << scriptWindow()->reported().toStdString();
}

TEST_F(Steps, AChainInTheLibraryIsOneChainFileAndOpensAsTabs) {
    threeSteps();
    const QList<ChainStep> three = scriptWindow()->chain().steps;
    LibraryMenu* library = scriptWindow()->library();
    ASSERT_TRUE(library->add("three"));
    const QString entry = QDir(library->folder()).filePath("three.chain");
    ChainFileError error;
    Failure failure;
    std::optional<Chain> kept = chainFileLoad(entry, &error, &failure);
    ASSERT_TRUE(kept) << entry.toStdString();
    EXPECT_EQ(kept->steps, three);

    steps()->setTexts({StepText{0, "p\n"}});
    library->open(entry);
    ASSERT_EQ(steps()->count(), 3);
    EXPECT_EQ(scriptWindow()->chain().steps, three);
    // Updated with a changed step: the entry holds the chain as it is now.
    steps()->setCurrent(2);
    scriptWindow()->editor()->setBytes("3\n");
    ASSERT_TRUE(library->update(entry));
    kept = chainFileLoad(entry, &error, &failure);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->steps[2].script, "3\n");
}

// The window's unsaved mark is the whole chain's: a step not shown that differs, and a step
// added, removed, moved or given another language since the save, each keep the title's " *";
// taken back, the mark goes; a Save marks every step saved.
TEST_F(Steps, TheTitleTellsAnUnsavedStepThatIsNotShownAndAChangedListOfSteps) {
    threeSteps();
    scriptWindow()->saveAs(file("three.chain"));
    const auto marked = [&] { return scriptWindow()->windowTitle().endsWith(" *"); };
    ASSERT_FALSE(marked()) << scriptWindow()->windowTitle().toStdString();
    ASSERT_FALSE(scriptWindow()->differs());
    const QByteArray saved = readBytes(file("three.chain"));

    // Typed in step 2, then step 1 shown: the title still tells it.
    steps()->setCurrent(1);
    activate(scriptWindow());
    scriptWindow()->editor()->setFocus();
    QTest::keyClicks(scriptWindow()->editor(), "x");
    EXPECT_TRUE(marked());
    steps()->setCurrent(0);
    EXPECT_TRUE(marked()) << "an edit of step 2 not told with step 1 shown";
    EXPECT_FALSE(steps()->differs(0));
    EXPECT_TRUE(steps()->differs(1));
    EXPECT_FALSE(steps()->differs(2));
    EXPECT_TRUE(scriptWindow()->differs());
    steps()->setCurrent(1);
    scriptWindow()->editor()->undo();
    steps()->setCurrent(2);
    EXPECT_FALSE(marked()) << scriptWindow()->windowTitle().toStdString();

    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> back;
    } cases[] = {
        {"a step added", [&] { steps()->addStep(); }, [&] { steps()->removeStep(); }},
        {"a step removed",
         [&] {
             steps()->setCurrent(2);
             steps()->removeStep();
         },
         nullptr},
        {"a step moved", [&] { steps()->moveStep(-1); }, [&] { steps()->moveStep(1); }},
        {"the language of the step shown", [&] { scriptWindow()->setListIndex(0); },
         [&] { scriptWindow()->setListIndex(2); }},
        {"the language of a step not shown",
         [&] {
             scriptWindow()->setListIndex(0);
             steps()->setCurrent(0);
         },
         [&] {
             steps()->setCurrent(2);
             scriptWindow()->setListIndex(2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file("three.chain"), saved);
        scriptWindow()->openPath(file("three.chain"));
        ASSERT_EQ(steps()->count(), 3);
        steps()->setCurrent(2);
        ASSERT_FALSE(marked());
        c.change();
        EXPECT_TRUE(marked());
        EXPECT_TRUE(scriptWindow()->differs());
        if (c.back) {
            c.back();
            EXPECT_FALSE(marked());
            c.change();
        }
        // Saved: every step is the file's.
        scriptWindow()->saveFile();
        EXPECT_FALSE(marked());
        EXPECT_FALSE(scriptWindow()->differs());
        for (int k = 0; k < steps()->count(); ++k)
            EXPECT_FALSE(steps()->differs(k)) << k;
    }
}

// Hot exit keeps what differs of a chain file's steps, the steps not shown and the list of
// steps too, and the next start tells it again: the title's " *", each step's own mark.
TEST_F(Steps, AStopKeepsEveryUnsavedStepAndTheNextStartTellsWhatDiffers) {
    threeSteps();
    scriptWindow()->saveAs(file("three.chain"));
    const QByteArray saved = readBytes(file("three.chain"));
    const QList<ChainStep> three = scriptWindow()->chain().steps;
    const struct {
        const char* what;
        std::function<void()> change;
        QList<ChainStep> after;
        int shown; // the tab shown at the stop, and again after the start
        bool differs;
    } cases[] = {
        {"step 2 edited, step 1 shown",
         [&] {
             steps()->setCurrent(1);
             scriptWindow()->editor()->replaceText("{ print }\n");
             steps()->setCurrent(0);
         },
         {three[0], {"GAWK", "{ print }\n", {}}, three[2]},
         0,
         true},
        {"step 2 edited and shown",
         [&] {
             steps()->setCurrent(1);
             scriptWindow()->editor()->replaceText("{ print }\n");
         },
         {three[0], {"GAWK", "{ print }\n", {}}, three[2]},
         1,
         true},
        {"step 3's language changed, step 1 shown",
         [&] {
             steps()->setCurrent(2);
             scriptWindow()->setListIndex(0);
             steps()->setCurrent(0);
         },
         {three[0], three[1], {"SED", "b\n", {}}},
         0,
         true},
        {"steps 2 and 3 removed",
         [&] {
             steps()->setCurrent(2);
             steps()->removeStep();
             steps()->removeStep();
         },
         {three[0]},
         0,
         true},
        {"nothing changed, step 3 shown", [&] { steps()->setCurrent(2); }, three, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each from a start with nothing kept: the chain file as saved, opened.
        app.reset();
        QDir(progFile("recovery")).removeRecursively();
        QFile::remove(progFile("Ruvex.chain"));
        writeBytes(file("three.chain"), saved);
        common = Common{};
        start();
        scriptWindow()->openPath(file("three.chain"));
        ASSERT_EQ(steps()->count(), 3);
        ASSERT_FALSE(scriptWindow()->differs());
        c.change();
        quitAndStartAgain();
        EXPECT_EQ(scriptWindow()->path(), file("three.chain"));
        EXPECT_EQ(scriptWindow()->chain().steps, c.after);
        EXPECT_EQ(steps()->current(), c.shown);
        EXPECT_EQ(scriptWindow()->differs(), c.differs);
        EXPECT_EQ(scriptWindow()->windowTitle().endsWith(" *"), c.differs);
        for (int k = 0; k < steps()->count(); ++k)
            EXPECT_EQ(steps()->differs(k), k >= three.size() || c.after[k] != three[k]) << k;
        // Undo in a step never brings another step's text.
        for (int k = 0; k < steps()->count(); ++k) {
            steps()->setCurrent(k);
            while (scriptWindow()->editor()->isUndoAvailable()) {
                scriptWindow()->editor()->undo();
                for (int other = 0; other < steps()->count(); ++other) {
                    if (other != k) {
                        EXPECT_NE(steps()->script(k), QByteArrayView(c.after[other].script))
                            << k << " " << other;
                    }
                }
            }
        }
    }
}

// Steps that cannot be kept (a folder has the file's name) hold the stop as an unsaved text
// does: the panel goes on, says so, and the next stop with room keeps them.
TEST_F(Steps, AStopThatCannotKeepTheStepsLeavesThePanelRunning) {
    threeSteps();
    ASSERT_TRUE(QDir(prog()).mkdir("Ruvex.chain"));
    scriptWindow()->action(PanelItem::Quit)->trigger();
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(app->stopped());
    EXPECT_TRUE(scriptWindow()->reported().contains("終了しませんでした"))
        << scriptWindow()->reported().toStdString();
    ASSERT_TRUE(QDir(prog()).rmdir("Ruvex.chain"));
    scriptWindow()->action(PanelItem::Quit)->trigger();
    EXPECT_EQ(quits, 1);
    ChainFileError error;
    const std::optional<Chain> kept = chainParse(readBytes(progFile("Ruvex.chain")), &error);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->steps.size(), 3);
}

// Open and New over a chain replace the whole chain (a script opened is one step, and is saved
// as that script), and Undo brings every step back, a step not shown with its edit too; Redo
// takes them away again.
TEST_F(Steps, OpenAndNewOverAChainAreUndoneWithEveryStep) {
    threeSteps();
    scriptWindow()->saveAs(file("three.chain"));
    const QList<ChainStep> three = scriptWindow()->chain().steps;
    writeBytes(file("one.sed"), "s/x/y/\n");
    const struct {
        const char* what;
        std::function<void()> act;
        QList<QByteArray> scripts; // the steps after it
    } cases[] = {
        {"the same chain file again",
         [&] { scriptWindow()->openPath(file("three.chain")); },
         {three[0].script, three[1].script, three[2].script}},
        {"a script", [&] { scriptWindow()->openPath(file("one.sed")); }, {"s/x/y/\n"}},
        {"New", [&] { scriptWindow()->newFile(); }, {""}},
    };
    const auto scripts = [&] {
        QList<QByteArray> out;
        for (int k = 0; k < steps()->count(); ++k)
            out << steps()->script(k).toByteArray();
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scriptWindow()->openPath(file("three.chain"));
        ASSERT_EQ(steps()->count(), 3);
        steps()->setCurrent(1);
        scriptWindow()->editor()->replaceText("{ print }\n");
        steps()->setCurrent(0);
        const QList<ChainStep> before = scriptWindow()->chain().steps;
        const QString path = scriptWindow()->path();

        c.act();
        EXPECT_EQ(scripts(), c.scripts);
        for (int undo = 0; undo < 3 && scriptWindow()->chain().steps != before; ++undo) {
            scriptWindow()->editor()->undo();
            ASSERT_TRUE(drainEvents());
        }
        EXPECT_EQ(scriptWindow()->chain().steps, before);
        EXPECT_EQ(scriptWindow()->path(), path);
        EXPECT_EQ(steps()->current(), 0);
        EXPECT_TRUE(steps()->differs(1));
        EXPECT_TRUE(scriptWindow()->windowTitle().endsWith(" *"));
        for (int redo = 0; redo < 3 && scripts() != c.scripts; ++redo) {
            scriptWindow()->editor()->redo();
            ASSERT_TRUE(drainEvents());
        }
        EXPECT_EQ(scripts(), c.scripts);
    }
    // The script opened over the chain is saved as itself, not as a chain.
    scriptWindow()->openPath(file("one.sed"));
    ASSERT_EQ(steps()->count(), 1);
    scriptWindow()->editor()->replaceText("s/x/z/\n");
    scriptWindow()->saveFile();
    EXPECT_EQ(readBytes(file("one.sed")), "s/x/z/\n");
    // Opened over a step that took the place of the one saved, a script is its file's.
    steps()->addStep();
    steps()->setCurrent(0);
    steps()->removeStep();
    ASSERT_TRUE(scriptWindow()->differs());
    scriptWindow()->openPath(file("one.sed"));
    EXPECT_FALSE(scriptWindow()->differs());
}

// A program killed after a chain file was opened (the workspace still names no script) comes
// back with the chain file as the window's, its steps told against it.
TEST_F(Steps, AKilledProgramsStepsComeBackWithTheirChainFile) {
    // No stop has written a workspace yet.
    ASSERT_FALSE(QFile::exists(progFile("Ruvex.cf2")));
    threeSteps();
    scriptWindow()->saveAs(file("three.chain"));
    steps()->setCurrent(1);
    scriptWindow()->editor()->replaceText("{ print }\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QFile::exists(progFile("Ruvex.chain")) &&
                   readBytes(progFile("Ruvex.chain")).contains("{ print }\n");
        },
        10000));
    app.reset(); // no stop sequence: as if killed
    common = Common{};
    start();
    EXPECT_EQ(scriptWindow()->path(), file("three.chain"));
    ASSERT_EQ(steps()->count(), 3);
    EXPECT_EQ(steps()->script(1), QByteArrayView("{ print }\n"));
    EXPECT_EQ(steps()->current(), 1);
    EXPECT_FALSE(steps()->differs(0));
    EXPECT_TRUE(steps()->differs(1));
}

// A chain file is watched as a script's file is: another program's change is told, a Save does
// not write over it unasked (上書き保存 on the bar does), and the chain's own Save is no change.
TEST_F(Steps, AnotherProgramsChangeOfTheChainFileIsToldAndNotWrittenOver) {
    threeSteps();
    scriptWindow()->saveAs(file("three.chain"));
    const auto barShown = [&] {
        return !scriptWindow()->findChild<QToolBar*>("diskBar")->isHidden();
    };
    scriptWindow()->document()->checkDisk();
    EXPECT_FALSE(barShown()) << "the chain's own Save told as another program's";

    {
        QFile f(file("three.chain"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("# theirs\n");
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            scriptWindow()->document()->checkDisk();
            return barShown();
        },
        5000));
    steps()->setCurrent(1);
    scriptWindow()->editor()->replaceText("{ print }\n");
    scriptWindow()->saveFile();
    EXPECT_TRUE(readBytes(file("three.chain")).endsWith("# theirs\n"));
    EXPECT_EQ(scriptWindow()->reported(), changedOnDiskSaveMessage(file("three.chain")));
    EXPECT_TRUE(scriptWindow()->differs());

    scriptWindow()->findChild<QAction*>("diskOverwriteAction")->trigger();
    EXPECT_FALSE(readBytes(file("three.chain")).contains("# theirs"));
    EXPECT_FALSE(scriptWindow()->differs());
    EXPECT_FALSE(barShown());
    ChainFileError error;
    Failure failure;
    const std::optional<Chain> saved = chainFileLoad(file("three.chain"), &error, &failure);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->steps[1].script, "{ print }\n");
}

// A chain file is written byte for byte: a choice of encoding reads nothing again into a step
// (it read the chain file's own text into the step shown) and says so.
TEST_F(Steps, AChoiceOfEncodingLeavesAChainsStepsAsTheyAre) {
    threeSteps();
    scriptWindow()->saveAs(file("three.chain"));
    const QList<ChainStep> three = scriptWindow()->chain().steps;
    scriptWindow()->openPath(file("three.chain"));
    ASSERT_FALSE(scriptWindow()->differs());
    scriptWindow()->findChild<QAction*>("shiftJisAction")->trigger();
    EXPECT_EQ(scriptWindow()->chain().steps, three);
    EXPECT_EQ(scriptWindow()->reported(), chainCodingMessage());
    EXPECT_TRUE(scriptWindow()->findChild<QAction*>("utf8Action")->isChecked());
    EXPECT_FALSE(scriptWindow()->differs());
}

} // namespace
} // namespace ruvex
