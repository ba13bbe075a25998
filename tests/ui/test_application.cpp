// The start and stop sequences, the menu trees and the run, through the real windows.
#include "core/textfile.h"
#include "settings/workspace.h"
#include "support/testutil.h"
#include "ui/fontmenus.h"
#include "uitest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

using namespace ruvex;
using namespace ruvex::test;

namespace {

using Application_ = AppFixture;

// Items of a menu as "caption|shortcut", separators as "-", submenus by their caption.
QStringList menuItems(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions()) {
        // A separator is an action too, so it must be tested first, or it would come out as an
        // empty caption with a bar. An action without a shortcut keeps its bar, as in "フォント
        // (&F)|".
        if (a->isSeparator())
            out << "-";
        else
            out << a->text() + "|" + a->shortcut().toString();
    }
    return out;
}

QStringList menuTitles(const QMainWindow* window) {
    QStringList out;
    for (const QAction* a : window->menuBar()->actions())
        out << a->text();
    return out;
}

// The three windows are all held to these two lists, so an item added to one window's File or Edit
// menu alone fails the test.
const QStringList FileMenu{"新規作成 (&N)|Ctrl+N",
                           "開く (&O)|Ctrl+O",
                           "上書き保存 (&S)|Ctrl+S",
                           "別名保存 (&A)|F12",
                           "-",
                           "印刷 (&P)|Ctrl+P",
                           "-",
                           "終了 (&Q)|Ctrl+Q"};
const QStringList EditMenu{"コピー (&C)|Ctrl+C", "カット (&T)|Ctrl+X", "ペースト (&V)|Ctrl+V",
                           "消去 (&D)|Del", "全選択 (&A)|Ctrl+A"};

TEST_F(Application_, MenuTreesCaptionsAndShortcuts) {
    start();
    EXPECT_EQ(main()->windowTitle(), "Ruvex スクリプトパネル");
    EXPECT_EQ(obj()->windowTitle(), "Ruvex オブジェクトファイル");
    EXPECT_EQ(res()->windowTitle(), "Ruvex リザルトファイル");
    // The extra parentheses keep the macro from taking the commas between the braces as argument
    // separators. A list of one item, as for the run menu below, needs none.
    EXPECT_EQ(menuTitles(main()), (QStringList{"ファイル (&F)", "編集 (&E)", "実行 (&R)",
                                               "オプション (&O)", "ヘルプ (&H)"}));
    // The casts give the braced list one element type. The loop could not deduce it from three
    // different window classes.
    for (PanelWindow* w : {static_cast<PanelWindow*>(main()), static_cast<PanelWindow*>(obj()),
                           static_cast<PanelWindow*>(res())}) {
        if (w != main()) {
            EXPECT_EQ(menuTitles(w), (QStringList{"ファイル (&F)", "編集 (&E)"}));
        }
        EXPECT_EQ(menuItems(w->menuBar()->actions()[0]->menu()), FileMenu)
            << w->objectName().toStdString();
        EXPECT_EQ(menuItems(w->menuBar()->actions()[1]->menu()), EditMenu)
            << w->objectName().toStdString();
        EXPECT_FALSE(w->windowIcon().isNull());
        // QIcon has no comparison of its own, so the icons are drawn at 32 pixels and compared as
        // images.
        EXPECT_EQ(w->windowIcon().pixmap(32).toImage(), main()->windowIcon().pixmap(32).toImage());
    }
    const QList<QAction*> bar = main()->menuBar()->actions();
    EXPECT_EQ(menuItems(bar[2]->menu()), QStringList{"開始 (&S)|F5"});
    EXPECT_EQ(menuItems(bar[3]->menu()), (QStringList{"フォント (&F)|", "フォントサイズ (&Z)|", "-",
                                                      "プロンプト画面を開く (&P)|"}));
    const QStringList help = menuItems(bar[4]->menu());
    EXPECT_EQ(help, (QStringList{"Ruvex のヘルプ (&P)|", "ゾルムホームページへ (&Q)|", "-",
                                 "Web 参照 (&W)|"}));
    // The web submenu appears above only by its caption, so its entries are checked here through
    // webMenu().
    EXPECT_EQ(main()->webMenu()->actions().size(), 6); // the built-in list
    EXPECT_EQ(main()->webMenu()->actions().first()->text(), "パターンマッチと grep");
}

TEST_F(Application_, StartWithoutWorkspace) {
    start();
    // AppDir ends in a slash and InitDir does not. Code that joins a file name to either has to
    // keep to that difference.
    EXPECT_EQ(common.AppDir, prog() + "/");
    EXPECT_EQ(main()->dialog().InitDir, prog());
    EXPECT_EQ(app->helpFile(), prog() + "/Ruvex.chm");
    // Start leaves a blank and a line end in the work file, yet the result window below shows "(no
    // data)". The file's text reaches the window only with a run.
    EXPECT_EQ(readBytes(progFile("Result.$$$")), " \n");
    EXPECT_FALSE(QFile::exists(progFile("Ruvex.cfg")));

    // Without a Ruvex.cfg the built-in table of three languages is used, and the second, GREP, is
    // selected. The grep run further down relies on this default.
    EXPECT_EQ(main()->combo1()->count(), 3);
    EXPECT_EQ(main()->listIndex(), 1);
    EXPECT_EQ(main()->combo1()->currentText(), "GREP");
    for (PanelWindow* w : {static_cast<PanelWindow*>(main()), static_cast<PanelWindow*>(obj()),
                           static_cast<PanelWindow*>(res())}) {
        // With no path remembered, Save stays off and the path field is empty in all three
        // windows.
        EXPECT_FALSE(w->saveEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(w->text2()->text().isEmpty());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->text1()->font().family(), "ＭＳ Ｐゴシック");
        EXPECT_EQ(w->text1()->font().pointSizeF(), 12);
    }
    EXPECT_EQ(main()->text1()->windowText(), "");
    EXPECT_EQ(obj()->text1()->windowText(), "");
    EXPECT_EQ(res()->text1()->windowText(), "(no data)");
    // Three windows are opened, and the script window must be the one that ends up active.
    // Activation comes from the window system, so it is waited for.
    EXPECT_TRUE(QTest::qWaitForWindowActive(main()));
    EXPECT_EQ(QApplication::activeWindow(), main());

    // The designed places, in pixels at the screen's dpi (96 here): client areas as designed.
    EXPECT_EQ(main()->pos(), QPoint(404, 83));
    EXPECT_EQ(main()->client()->size(), QSize(688, 440));
    EXPECT_EQ(obj()->pos(), QPoint(11, 163));
    EXPECT_EQ(obj()->client()->size(), QSize(1016, 489));
    EXPECT_EQ(res()->pos(), QPoint(204, 363));
    EXPECT_EQ(res()->client()->size(), QSize(696, 489));
    // The text fills the client area below the controls: 2 + 686 = 688 reaches the right edge, and
    // 54 + 384 = 438 leaves 2 of the 440 pixels at the bottom.
    EXPECT_EQ(main()->text1()->geometry(), QRect(2, 54, 686, 384));
    EXPECT_EQ(obj()->text1()->geometry(), QRect(2, 30, 1014, 457));
}

TEST_F(Application_, StartWithWorkspace) {
    writeBytes(file("edit.sed"), "s/a/b/\n");
    writeBytes(file("in.txt"), "one\ntwo\n");
    const QString result = file("out.txt"); // remembered but not read at start
    writeBytes(result, "old result\n");
    Workspace ws;
    ws.ScriptPath = file("edit.sed");
    ws.ObjectPath = "";
    ws.ResultPath = result;
    // Stored units are fifteenths of a pixel at 96 dpi, so the first rectangle is a window at
    // (100, 100) of 600 by 400 pixels. All the values are multiples of 15, which lets them come
    // back exactly in the comparison at the end.
    ws.Rects = {WindowRect{1500, 1500, 9000, 6000}, WindowRect{3000, 600, 7500, 4500},
                WindowRect{150, 7500, 6000, 4500}};
    ws.FontIndex = 0;
    ws.SizeIndex = 7;
    ws.LangIndex = 2;
    // The workspace must be on disk before start(), which takes the paths, fonts, language and
    // places from it.
    ASSERT_TRUE(WorkspaceWrite(progFile("Ruvex.cf2"), ws));
    start();

    EXPECT_EQ(common.ScriptPath, file("edit.sed"));
    EXPECT_EQ(main()->text2()->text(), file("edit.sed"));
    EXPECT_EQ(res()->text2()->text(), result);
    EXPECT_TRUE(main()->saveEnabled());
    EXPECT_FALSE(obj()->saveEnabled());
    // The remembered result path alone turns Save on and fills the path field, while the text
    // stays "(no data)". The empty object path leaves Save off.
    EXPECT_TRUE(res()->saveEnabled());
    EXPECT_EQ(main()->text1()->windowText(), "s/a/b/");
    EXPECT_EQ(obj()->text1()->windowText(), "");
    EXPECT_EQ(res()->text1()->windowText(), "(no data)");
    EXPECT_EQ(main()->listIndex(), 2);
    EXPECT_EQ(main()->combo1()->currentText(), "GAWK");
    EXPECT_TRUE(main()->fontMenus().fontn(0)->isChecked());
    EXPECT_TRUE(main()->fontMenus().fontz(7)->isChecked());
    for (PanelWindow* w : {static_cast<PanelWindow*>(main()), static_cast<PanelWindow*>(obj()),
                           static_cast<PanelWindow*>(res())}) {
        // Font index 0 and size index 7 give ＭＳ 明朝 at 18 points, in place of the ＭＳ Ｐゴシック at 12
        // that a start without a workspace shows.
        EXPECT_EQ(w->text1()->font().family(), "ＭＳ 明朝");
        EXPECT_EQ(w->text1()->font().pointSizeF(), 18);
    }
    // Outer rectangles come back as they were stored, once the frame is known.
    QTest::qWait(50);
    EXPECT_EQ(main()->outerRect(), ws.Rects[0].value());
    EXPECT_EQ(obj()->outerRect(), ws.Rects[1].value());
    EXPECT_EQ(res()->outerRect(), ws.Rects[2].value());
}

TEST_F(Application_, StoredLanguageIndexOutOfRangeOrNone) {
    struct Case {
        qint16 stored;
        // The table has three entries, so 3 is the first index past its end and falls back to 0,
        // as 20 does. A stored -1 is kept as no selection and is not treated as out of range.
        int selected;
    } cases[] = {{3, 0}, {20, 0}, {-1, -1}, {0, 0}, {2, 2}};
    for (const Case& c : cases) {
        Workspace ws;
        ws.LangIndex = c.stored;
        ASSERT_TRUE(WorkspaceWrite(progFile("Ruvex.cf2"), ws));
        // Each round starts from a fresh Common, so no path or setting of the round before can
        // decide the result. The application is dropped at the end of the round for the same
        // reason.
        common = Common{};
        start();
        EXPECT_EQ(main()->listIndex(), c.selected) << c.stored;
        EXPECT_EQ(main()->combo1()->currentIndex(), c.selected) << c.stored;
        app.reset();
    }
}

TEST_F(Application_, SingleLanguageTableSelectsIt) {
    // One line in Ruvex.cfg replaces the whole built-in table. The usual default index 1 would lie
    // outside a table of one entry, so 0 is selected.
    writeBytes(progFile("Ruvex.cfg"), "PERL,perl scr obj > res,pl\n");
    start();
    EXPECT_EQ(main()->combo1()->count(), 1);
    EXPECT_EQ(main()->listIndex(), 0);
}

TEST_F(Application_, StopWritesTheWorkspaceOnceAndEnds) {
    start();
    common.ObjectPath = file("o.txt"); // as an Open would have set it
    main()->fontMenus().Fontz_click(2);
    main()->setListIndex(0);
    // Taken before the close, while the window is still shown, to compare with what the stop
    // writes.
    const WindowRect objRect = obj()->outerRect();

    obj()->close(); // closing any window stops the program
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(app->stopped());
    EXPECT_FALSE(main()->isVisible());
    EXPECT_FALSE(obj()->isVisible());
    EXPECT_FALSE(res()->isVisible());

    const Workspace ws = WorkspaceRead(progFile("Ruvex.cf2"));
    EXPECT_EQ(ws.ScriptPath, "");
    EXPECT_EQ(ws.ObjectPath, file("o.txt"));
    // The font was never changed here, so 3 is the index the program starts with. The size 2 and
    // the language 0 are the choices made above.
    EXPECT_EQ(ws.FontIndex, 3);
    EXPECT_EQ(ws.SizeIndex, 2);
    EXPECT_EQ(ws.LangIndex, 0);
    ASSERT_TRUE(ws.Rects[1].has_value());
    EXPECT_EQ(*ws.Rects[1], objRect);
    // Outer rectangles: the designed corner, the frame around the designed client area.
    const QRect frame = main()->frameGeometry();
    EXPECT_EQ(main()->client()->width(), 688);
    // The corner is the designed one in stored units: 404 * 15 = 6060 and 83 * 15 = 1245. The
    // frame's size depends on the window system, so it is measured and multiplied, not written as
    // a number.
    EXPECT_EQ(*ws.Rects[0],
              (WindowRect{6060, 1245, frame.width() * 15.0f, frame.height() * 15.0f}));

    // No second stop: nothing is written again.
    QFile::remove(progFile("Ruvex.cf2"));
    main()->close();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(QFile::exists(progFile("Ruvex.cf2")));
}

TEST_F(Application_, UnwritableWorkspaceIsToldOnStandardErrorAndTheProgramStillEnds) {
    start();
    ASSERT_TRUE(QDir(prog()).mkdir("Ruvex.cf2")); // a folder where the file should go
    // The capture has to begin before the close that writes the message and is ended before the
    // checks, so their own output is not swallowed.
    testing::internal::CaptureStderr();
    main()->close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(main()->isVisible());
    EXPECT_NE(err.find("Ruvex.cf2"), std::string::npos) << err;
}

TEST_F(Application_, QuitShortcutInEveryWindowStops) {
    for (int w = 0; w < 3; ++w) {
        common = Common{};
        quits = 0;
        // The file of the round before must go, or its presence would prove nothing about this
        // window's stop.
        QFile::remove(progFile("Ruvex.cf2"));
        start();
        PanelWindow* windows[3] = {main(), obj(), res()};
        activate(windows[w]);
        // The key goes to the text area, which has the focus in normal use, so the menu's shortcut
        // has to work from inside the editor.
        QTest::keyClick(windows[w]->text1(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(quits, 1) << w;
        EXPECT_TRUE(QFile::exists(progFile("Ruvex.cf2"))) << w;
        app.reset();
    }
}

TEST_F(Application_, ResultWorkFileFailureIsToldAndStartGoesOn) {
    // Made before start(), since start itself writes this work file.
    ASSERT_TRUE(QDir(prog()).mkdir("Result.$$$")); // a folder cannot be written as a file
    start();
    EXPECT_TRUE(main()->reported().contains("Result.$$$")) << main()->reported().toStdString();
    EXPECT_TRUE(res()->isVisible());
    EXPECT_EQ(res()->text1()->windowText(), "(no data)");
}

TEST_F(Application_, HelpKeyInEveryWindowAndHelpItem) {
    start();
    for (PanelWindow* w : {static_cast<PanelWindow*>(main()), static_cast<PanelWindow*>(obj()),
                           static_cast<PanelWindow*>(res())}) {
        activate(w);
        helpCalls.clear();
        QTest::keyClick(w->text1(), Qt::Key_F1);
        EXPECT_EQ(helpCalls, QStringList{prog() + "/"}) << w->objectName().toStdString();
    }
    helpWorks = false;
    helpCalls.clear();
    item(main(), "mnuHP")->trigger();
    EXPECT_EQ(helpCalls.size(), 1);
    EXPECT_EQ(main()->reported(), "no help here");
}

class Run : public AppFixture {
protected:
    // Fills both windows, selects the language by its table index (0 SED, 1 GREP, 2 GAWK) and
    // presses F5. The tests read the results straight after this call, so the run has to be over
    // when the key press returns.
    void runWith(const QString& script, const QString& object, int language) {
        main()->text1()->setWindowText(script);
        obj()->text1()->setWindowText(object);
        main()->setListIndex(language);
        activate(main());
        QTest::keyClick(main()->text1(), Qt::Key_F5);
    }
};

TEST_F(Run, SedResultGoesToTheResultWindowWhichTakesTheFocus) {
    start();
    runWith("s/cat/dog/g", "a cat\r\ncat, cat", 0);
    EXPECT_EQ(res()->text1()->windowText(), "a dog\r\ndog, dog");
    EXPECT_TRUE(QTest::qWaitForWindowActive(res()));
    EXPECT_EQ(res()->runStatus(), "終了状態 0");
    EXPECT_FALSE(res()->consoleShown());
    // The single quotes matter: a shell would otherwise replace the "$$" in these names with its
    // process number and look for other files.
    EXPECT_EQ(readBytes(progFile("temp.bat")), "sed -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'\n");
    // Paths and Save states stay.
    EXPECT_FALSE(res()->saveEnabled());
    EXPECT_TRUE(common.ResultPath.isEmpty());
}

TEST_F(Run, RunButtonAndGrepTemplate) {
    start();
    // No language is chosen, so the default GREP runs with the text as its pattern: "cat" is
    // dropped, "hotdog" and "dogma" stay. This test starts the run by the button, the others by
    // F5.
    main()->text1()->setWindowText("dog");
    obj()->text1()->setWindowText("cat\r\nhotdog\r\ndogma");
    QTest::mouseClick(main()->command1(), Qt::LeftButton);
    EXPECT_EQ(res()->text1()->windowText(), "hotdog\r\ndogma");
}

TEST_F(Run, MissingToolIsShownInTheConsolePane) {
    start();
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // An empty folder as the whole PATH hides sed from the shell. The old value is put back right
    // after the run, so later tests find their tools.
    qputenv("PATH", empty.path().toLocal8Bit());
    runWith("s/a/b/", "a", 0);
    qputenv("PATH", path);
    // 127 is the shell's status for a command it cannot find. The console pane opens by itself
    // here, while the successful sed run leaves it closed.
    EXPECT_EQ(res()->runStatus(), "終了状態 127・コンソール出力あり (F8)");
    EXPECT_TRUE(res()->consoleText().contains("sed: not found"))
        << res()->consoleText().toStdString();
    EXPECT_TRUE(res()->consoleShown());
    // The result text is what the redirection left: an empty file.
    EXPECT_EQ(res()->text1()->windowText(), "(no data)");

    // The pane closes and opens again with F8, without a menu.
    activate(res());
    QTest::keyClick(res()->text1(), Qt::Key_F8);
    EXPECT_FALSE(res()->consoleShown());
    QTest::keyClick(res()->text1(), Qt::Key_F8);
    EXPECT_TRUE(res()->consoleShown());
}

TEST_F(Run, WorkFileFailureIsToldInTheScriptWindow) {
    start();
    // Made after start(), so the start is normal and only the run's writing of the script fails.
    ASSERT_TRUE(QDir(prog()).mkdir("Script.$$$"));
    runWith("s/a/b/", "a", 0);
    EXPECT_FALSE(main()->reported().isEmpty());
    EXPECT_EQ(res()->text1()->windowText(), "(no data)"); // nothing ran, nothing read
    EXPECT_TRUE(res()->runStatus().isEmpty());
}

TEST_F(Run, NoLanguageSelectedRunsNothing) {
    start();
    main()->setListIndex(-1);
    activate(main());
    QTest::keyClick(main()->text1(), Qt::Key_F5);
    // Without a language the batch file holds just a line end, so no tool writes the result file.
    // The run still reads it and shows the blank that start left there, without its line end, in
    // place of "(no data)".
    EXPECT_EQ(readBytes(progFile("temp.bat")), "\n");
    EXPECT_EQ(res()->text1()->windowText(), " ");
}

} // namespace
