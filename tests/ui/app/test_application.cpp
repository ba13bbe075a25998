// The start and stop sequences, the menu trees and the run, through the real windows.
#include "core/encoding.h"
#include "core/textfile.h"
#include "settings/workspace.h"
#include "support/testutil.h"
#include "ui/commands/fontmenus.h"
#include "ui/messages.h"
#include "ui/uitest.h"
#include "ui/views/diffview.h"
#include "ui/windows/helpwindow.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <cerrno>
#include <sys/stat.h>

using namespace ruvex;
using namespace ruvex::test;

namespace {

using Application_ = AppFixture;

// Items of a menu as "caption|shortcuts", separators as "-", submenus by their caption.
QStringList menuItems(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << "-";
            continue;
        }
        // An item without shortcuts ends in a bare bar, as the submenu 文字コード (&C)| does; several
        // shortcuts are joined in order, as in Ctrl+Y, Ctrl+Shift+Z.
        QStringList keys;
        for (const QKeySequence& key : a->shortcuts())
            keys << key.toString();
        out << a->text() + "|" + keys.join(", ");
    }
    return out;
}

QStringList menuTitles(const QMainWindow* window) {
    QStringList out;
    for (const QAction* a : window->menuBar()->actions())
        out << a->text();
    return out;
}

// The File menu of the object and result windows as it stands. The script window's is built from
// it in the test below, so a change to the shared items is made once.
const QStringList FileMenu{"新規作成 (&N)|Ctrl+N", "開く (&O)|Ctrl+O",     "上書き保存 (&S)|Ctrl+S",
                           "別名保存 (&A)|F12",    "文字コード (&C)|",     "-",
                           "印刷 (&P)|Ctrl+P",     "印刷プレビュー (&V)|", "-",
                           "終了 (&Q)|Ctrl+Q"};
const QStringList EditMenu{"コピー (&C)|Ctrl+C",
                           "カット (&T)|Ctrl+X",
                           "ペースト (&V)|Ctrl+V",
                           "消去 (&D)|Del",
                           "全選択 (&A)|Ctrl+A",
                           "-",
                           "折り返し (&W)|",
                           "行番号 (&L)|",
                           "-",
                           "元に戻す (&U)|Ctrl+Z",
                           "やり直し (&R)|Ctrl+Y, Ctrl+Shift+Z",
                           "-",
                           "検索 (&F)...|Ctrl+F",
                           "次を検索 (&N)|F3",
                           "前を検索 (&P)|Shift+F3",
                           "置換 (&R)...|Ctrl+H",
                           "行へ移動 (&G)...|Ctrl+G"};

TEST_F(Application_, MenuTreesCaptionsAndShortcuts) {
    start();
    EXPECT_EQ(scriptWindow()->windowTitle(), "Ruvex スクリプトパネル");
    EXPECT_EQ(objectWindow()->windowTitle(), "Ruvex オブジェクトファイル");
    EXPECT_EQ(resultWindow()->windowTitle(), "Ruvex リザルトファイル");
    EXPECT_EQ(menuTitles(scriptWindow()),
              (QStringList{"ファイル (&F)", "編集 (&E)", "実行 (&R)", "オプション (&O)",
                           "スクリプト集 (&B)", "ヘルプ (&H)"}));
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        if (w != scriptWindow()) {
            EXPECT_EQ(menuTitles(w), (QStringList{"ファイル (&F)", "編集 (&E)"}));
        }
        QStringList fileMenu = FileMenu;
        if (w == scriptWindow())
            fileMenu = fileMenu.mid(0, fileMenu.size() - 2) +
                       QStringList{"-", "シェルスクリプトとして書き出す (&E)...|", "-",
                                   "終了 (&Q)|Ctrl+Q"};
        EXPECT_EQ(menuItems(w->menuBar()->actions()[0]->menu()), fileMenu)
            << w->objectName().toStdString();
        const QStringList editMenu =
            w == objectWindow() ? EditMenu + QStringList{"-", "一致と組 (&M)|"} : EditMenu;
        EXPECT_EQ(menuItems(w->menuBar()->actions()[1]->menu()), editMenu)
            << w->objectName().toStdString();
        EXPECT_EQ(menuItems(w->findChild<QMenu*>("codingMenu")),
                  (QStringList{"UTF-8|", "UTF-8 (BOM)|", "UTF-16LE|", "UTF-16BE|", "Shift_JIS|",
                               "EUC-JP|"}));
        EXPECT_FALSE(w->windowIcon().isNull());
        EXPECT_EQ(w->windowIcon().pixmap(32).toImage(),
                  scriptWindow()->windowIcon().pixmap(32).toImage());
    }
    const QList<QAction*> bar = scriptWindow()->menuBar()->actions();
    EXPECT_EQ(
        menuItems(bar[2]->menu()),
        (QStringList{"開始 (&S)|F5", "選択範囲で実行 (&E)|Ctrl+Shift+F5",
                     "結果をオブジェクトへ (&O)|", "ファイルに適用 (&F)...|", "ステップ実行 (&T)|",
                     "プロファイル (&P)|", "自動実行 (&A)|", "この言語も自動実行 (&L)|",
                     "テスト (&C)|", "説明 (&X)|", "ステップ (&K)|", "-",
                     "次のメッセージ行 (&N)|F4", "前のメッセージ行 (&B)|Shift+F4"}));
    EXPECT_TRUE(scriptWindow()->autoRunAction()->isCheckable());
    EXPECT_FALSE(scriptWindow()->autoRunAction()->isChecked()) << "off by default";
    EXPECT_EQ(menuItems(bar[3]->menu()), (QStringList{"フォント (&F)|", "フォントサイズ (&Z)|", "-",
                                                      "プロンプト画面を開く (&P)|"}));
    EXPECT_EQ(menuItems(bar[4]->menu()), (QStringList{"登録 (&A)...|", "フォルダの変更 (&F)...|",
                                                      "-", "(登録されたスクリプトはありません)|"}));
    const QStringList help = menuItems(bar[5]->menu());
    EXPECT_EQ(help, (QStringList{"Ruvex のヘルプ (&P)|", "ゾルムホームページへ (&Q)|", "-",
                                 "Web 参照 (&W)|"}));
    EXPECT_EQ(scriptWindow()->webMenu()->actions().size(), 6); // the built-in list
    EXPECT_EQ(scriptWindow()->webMenu()->actions().first()->text(), "パターンマッチと grep");
}

// The right-click menu over each window's text is made from the rows of its menu bar: the same
// captions and keys (in the order editors give the menu), the same commands, each enabled only
// when it can act.
TEST_F(Application_, ContextMenuComesFromTheMenuBarsRows) {
    start();
    const auto popup = [](PanelWindow* w) {
        activate(w);
        QWidget* view = w->editor()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                view->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view, &event);
        QMenu* menu = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        }));
        return menu;
    };
    const auto chosen = [](QMenu* menu, const QString& caption) {
        for (QAction* a : menu->actions())
            if (a->text() == caption)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->editor()->setBytes("text");
        QMenu* menu = popup(w);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menuItems(menu),
                  (QStringList{"元に戻す (&U)|Ctrl+Z", "やり直し (&R)|Ctrl+Y, Ctrl+Shift+Z", "-",
                               "カット (&T)|Ctrl+X", "コピー (&C)|Ctrl+C", "ペースト (&V)|Ctrl+V",
                               "消去 (&D)|Del", "-", "全選択 (&A)|Ctrl+A"}));
        // Each of them is a row of the 編集 menu, with the bar's keys.
        const QMenu* edit = w->menu(PanelItem::EditMenu);
        for (const QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            const QAction* bar = chosen(const_cast<QMenu*>(edit), a->text());
            ASSERT_NE(bar, nullptr) << a->text().toStdString();
            EXPECT_EQ(a->shortcuts(), bar->shortcuts()) << a->text().toStdString();
        }
        EXPECT_FALSE(chosen(menu, "コピー (&C)")->isEnabled()) << "nothing selected";
        EXPECT_FALSE(chosen(menu, "元に戻す (&U)")->isEnabled()) << "nothing to undo";
        EXPECT_TRUE(chosen(menu, "全選択 (&A)")->isEnabled());
        chosen(menu, "全選択 (&A)")->trigger();
        menu->close();
        EXPECT_EQ(w->editor()->selectedBytes(), "text");
        menu = popup(w);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(chosen(menu, "カット (&T)")->isEnabled());
        chosen(menu, "カット (&T)")->trigger();
        menu->close();
        EXPECT_EQ(w->editor()->bytes(), "");
        EXPECT_EQ(QApplication::clipboard()->text(), "text");
        menu = popup(w);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(chosen(menu, "元に戻す (&U)")->isEnabled());
        chosen(menu, "元に戻す (&U)")->trigger();
        menu->close();
        EXPECT_EQ(w->editor()->bytes(), "text");
    }
}

// Nothing is stored before start(), so what is checked comes from the defaults: language 1, font 3
// and size 4, seen below as GREP, ＭＳ Ｐゴシック and 12 points.
TEST_F(Application_, StartWithoutWorkspace) {
    start();
    EXPECT_EQ(common.appDir, prog() + "/");
    EXPECT_EQ(scriptWindow()->dialog().initDir, prog());
    // The start leaves a blank and a line end in Result.$$$, yet the result window below is empty:
    // the file is set up but not shown.
    EXPECT_EQ(readBytes(progFile("Result.$$$")), " \n");
    EXPECT_FALSE(QFile::exists(progFile("Ruvex.cfg")));

    EXPECT_EQ(scriptWindow()->languageBox()->count(), 3);
    EXPECT_EQ(scriptWindow()->listIndex(), 1);
    EXPECT_EQ(scriptWindow()->languageBox()->currentText(), "GREP");
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        EXPECT_FALSE(w->saveEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(w->pathBox()->text().isEmpty());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->editor()->font().family(), "ＭＳ Ｐゴシック");
        EXPECT_EQ(w->editor()->font().pointSizeF(), 12);
    }
    EXPECT_EQ(textOf(scriptWindow()), "");
    EXPECT_EQ(textOf(objectWindow()), "");
    EXPECT_EQ(textOf(resultWindow()), "");
    // The words are a placeholder beside the text and not part of it, so textOf stays empty.
    EXPECT_EQ(placeholderOf(resultWindow()), "(no data)");
    EXPECT_TRUE(QTest::qWaitForWindowActive(scriptWindow()));
    EXPECT_EQ(QApplication::activeWindow(), scriptWindow());

    // The designed places, in pixels at the screen's dpi (96 here): client areas as designed.
    EXPECT_EQ(scriptWindow()->pos(), QPoint(404, 83));
    EXPECT_EQ(scriptWindow()->client()->size(), QSize(688, 440));
    EXPECT_EQ(objectWindow()->pos(), QPoint(11, 163));
    EXPECT_EQ(objectWindow()->client()->size(), QSize(1016, 489));
    EXPECT_EQ(resultWindow()->pos(), QPoint(204, 363));
    EXPECT_EQ(resultWindow()->client()->size(), QSize(696, 489));
    // The editor reaches the right edge of the client area and stops 2 pixels above its bottom: 2
    // + 686 = 688, and 54 + 384 = 438 of 440.
    EXPECT_EQ(scriptWindow()->editor()->geometry(), QRect(2, 54, 686, 384));
    EXPECT_EQ(objectWindow()->editor()->geometry(), QRect(2, 30, 1014, 457));
}

// The workspace has to be on disk before start(), which reads it. The script is then loaded from
// its path, while the result path only fills the path box and enables Save; the object's empty
// path leaves Save off.
TEST_F(Application_, StartWithWorkspace) {
    writeBytes(file("edit.sed"), "s/a/b/\n");
    writeBytes(file("in.txt"), "one\ntwo\n");
    const QString result = file("out.txt"); // remembered but not read at start
    writeBytes(result, "old result\n");
    Workspace ws;
    ws.scriptPath = file("edit.sed");
    ws.objectPath = "";
    ws.resultPath = result;
    // The values are multiples of 15, thus whole pixels at 96 dpi, so they can come back exactly:
    // 9000 by 6000 is 600 by 400 pixels.
    ws.rects = {WindowRect{1500, 1500, 9000, 6000}, WindowRect{3000, 600, 7500, 4500},
                WindowRect{150, 7500, 6000, 4500}};
    ws.fontIndex = 0;
    ws.sizeIndex = 7;
    ws.langIndex = 2;
    ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
    start();

    EXPECT_EQ(scriptWindow()->path(), file("edit.sed"));
    EXPECT_EQ(scriptWindow()->pathBox()->text(), file("edit.sed"));
    EXPECT_EQ(resultWindow()->pathBox()->text(), result);
    EXPECT_TRUE(scriptWindow()->saveEnabled());
    EXPECT_FALSE(objectWindow()->saveEnabled());
    EXPECT_TRUE(resultWindow()->saveEnabled());
    EXPECT_EQ(textOf(scriptWindow()), "s/a/b/\n");
    EXPECT_EQ(textOf(objectWindow()), "");
    EXPECT_EQ(textOf(resultWindow()), "");
    EXPECT_EQ(placeholderOf(resultWindow()), "(no data)");
    EXPECT_EQ(scriptWindow()->listIndex(), 2);
    EXPECT_EQ(scriptWindow()->languageBox()->currentText(), "GAWK");
    EXPECT_TRUE(scriptWindow()->fontMenus().fontItem(0)->isChecked());
    EXPECT_TRUE(scriptWindow()->fontMenus().sizeItem(7)->isChecked());
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        EXPECT_EQ(w->editor()->font().family(), "ＭＳ 明朝");
        EXPECT_EQ(w->editor()->font().pointSizeF(), 18);
    }
    // Outer rectangles come back as they were stored, once the frame is known.
    (void)QTest::qWaitFor([&] {
        return scriptWindow()->outerRect() == ws.rects[0].value() &&
               objectWindow()->outerRect() == ws.rects[1].value() &&
               resultWindow()->outerRect() == ws.rects[2].value();
    });
    // Checked again one by one, as the wait's own answer is dropped: on failure these lines show
    // which rectangle differs and how.
    EXPECT_EQ(scriptWindow()->outerRect(), ws.rects[0].value());
    EXPECT_EQ(objectWindow()->outerRect(), ws.rects[1].value());
    EXPECT_EQ(resultWindow()->outerRect(), ws.rects[2].value());
}

// The built-in table has three languages, so the stored 3 and 20 are past its end and select the
// first one. -1 is kept, as it means that no language was selected.
TEST_F(Application_, StoredLanguageIndexOutOfRangeOrNone) {
    struct Case {
        qint16 stored;
        int selected;
    } cases[] = {{3, 0}, {20, 0}, {-1, -1}, {0, 0}, {2, 2}};
    for (const Case& c : cases) {
        Workspace ws;
        ws.langIndex = c.stored;
        ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
        // Each round begins with an empty Common, and app.reset() below ends the round's
        // application, so neither table nor selection carries over to the next.
        common = Common{};
        start();
        EXPECT_EQ(scriptWindow()->listIndex(), c.selected) << c.stored;
        EXPECT_EQ(scriptWindow()->languageBox()->currentIndex(), c.selected) << c.stored;
        app.reset();
    }
}

// No workspace is stored, so the language index is the default 1. A table of one entry has no such
// index, and the selection falls back to 0.
TEST_F(Application_, SingleLanguageTableSelectsIt) {
    writeBytes(progFile("Ruvex.cfg"), "PERL,perl scr obj > res,pl\n");
    start();
    EXPECT_EQ(scriptWindow()->languageBox()->count(), 1);
    EXPECT_EQ(scriptWindow()->listIndex(), 0);
}

TEST_F(Application_, StopWritesTheWorkspaceOnceAndEnds) {
    start();
    objectWindow()->document()->setPath(file("o.txt")); // as an Open would have set it
    scriptWindow()->fontMenus().chooseFontSize(2);
    scriptWindow()->setListIndex(0);
    // Taken while the window is still shown, to be compared with what the stop stores.
    const WindowRect objRect = objectWindow()->outerRect();

    objectWindow()->close(); // closing any window stops the program
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(app->stopped());
    EXPECT_FALSE(scriptWindow()->isVisible());
    EXPECT_FALSE(objectWindow()->isVisible());
    EXPECT_FALSE(resultWindow()->isVisible());

    const Workspace ws = workspaceRead(progFile("Ruvex.cf2"));
    EXPECT_EQ(ws.scriptPath, "");
    EXPECT_EQ(ws.objectPath, file("o.txt"));
    // The font was not touched and stays at its default 3, while size and language are the ones
    // just chosen.
    EXPECT_EQ(ws.fontIndex, 3);
    EXPECT_EQ(ws.sizeIndex, 2);
    EXPECT_EQ(ws.langIndex, 0);
    ASSERT_TRUE(ws.rects[1].has_value());
    EXPECT_EQ(*ws.rects[1], objRect);
    // Outer rectangles: the designed corner, the frame around the designed client area.
    const QRect frame = scriptWindow()->frameGeometry();
    EXPECT_EQ(scriptWindow()->client()->width(), 688);
    // Stored values are pixels times 15, so the corner at 404, 83 gives 6060 and 1245. The size is
    // worked out from the real frame, because the width of its borders depends on the platform.
    EXPECT_EQ(*ws.rects[0],
              (WindowRect{6060, 1245, frame.width() * 15.0f, frame.height() * 15.0f}));

    // No second stop: nothing is written again.
    QFile::remove(progFile("Ruvex.cf2"));
    // The file was removed just before, so a second write would bring it back.
    scriptWindow()->close();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(QFile::exists(progFile("Ruvex.cf2")));
}

TEST_F(Application_, UnwritableWorkspaceIsToldOnStandardErrorAndTheProgramStillEnds) {
    start();
    ASSERT_TRUE(QDir(prog()).mkdir("Ruvex.cf2")); // a folder where the file should go
    // The capture has to be on before the close, because the stop that tries to write the
    // workspace runs within it.
    testing::internal::CaptureStderr();
    scriptWindow()->close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(scriptWindow()->isVisible());
    EXPECT_NE(err.find("Ruvex.cf2"), std::string::npos) << err;
}

TEST_F(Application_, QuitShortcutInEveryWindowStops) {
    for (int w = 0; w < 3; ++w) {
        common = Common{};
        quits = 0;
        // Without the removal, the file from the former round would satisfy the check below.
        QFile::remove(progFile("Ruvex.cf2"));
        start();
        PanelWindow* windows[3] = {scriptWindow(), objectWindow(), resultWindow()};
        activate(windows[w]);
        QTest::keyClick(windows[w]->editor(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(quits, 1) << w;
        EXPECT_TRUE(QFile::exists(progFile("Ruvex.cf2"))) << w;
        app.reset();
    }
}

TEST_F(Application_, ResultWorkFileFailureIsToldAndStartGoesOn) {
    ASSERT_TRUE(QDir(prog()).mkdir("Result.$$$")); // a folder cannot be written as a file
    start();
    EXPECT_EQ(scriptWindow()->reported(),
              "Result.$$$ を初期化できませんでした: " + progFile("Result.$$$") + " (フォルダです)");
    EXPECT_TRUE(resultWindow()->isVisible());
    EXPECT_EQ(textOf(resultWindow()), "");
    EXPECT_EQ(placeholderOf(resultWindow()), "(no data)");
}

// A language line with the wrong number of fields is told among the start's other messages; the
// table is read as it stands.
TEST_F(Application_, LanguageLineWithWrongFieldCountIsTold) {
    ASSERT_TRUE(QDir(prog()).mkdir("Result.$$$"));
    writeBytes(progFile("Ruvex.cfg"),
               "SED,sed -f scr obj > res,sed\nGREP,grep com obj > res\ngrep\n");
    start();
    EXPECT_EQ(scriptWindow()->reported(),
              "Result.$$$ を初期化できませんでした: " + progFile("Result.$$$") + " (フォルダです" +
                  ") / Ruvex.cfg の 2 行目はフィールドの数が正しくありません");
    EXPECT_EQ(scriptWindow()->languageBox()->count(), 2);
    ASSERT_EQ(common.langs.count(), 2);
    EXPECT_EQ(common.langs.langs[1], (LangEntry{"GREP", "grep com obj > res", ".grep"}));
}

// Help is given the program folder with its closing slash. The list is cleared for each window, so
// exactly one call per key press is checked.
TEST_F(Application_, HelpKeyInEveryWindowAndHelpItem) {
    start();
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        activate(w);
        helpCalls.clear();
        QTest::keyClick(w->editor(), Qt::Key_F1);
        EXPECT_EQ(helpCalls, QStringList{prog() + "/"}) << w->objectName().toStdString();
    }
    // From here on help fails, and its words must show in the window. One recorded call means that
    // the failure is not followed by another try.
    helpWorks = false;
    helpCalls.clear();
    item(scriptWindow(), "helpAction")->trigger();
    EXPECT_EQ(helpCalls.size(), 1);
    EXPECT_EQ(scriptWindow()->reported(), "no help here");
}

// The help's failure belongs to no window: once F1 opens it from any window, the failure goes
// from every window still showing it (and from none that shows something else since). A viewer
// that starts and fails at once is told in the window that asked.
TEST_F(Application_, TheHelpsFailureGoesFromEveryWindowOnceItOpens) {
    start();
    PanelWindow* const all[] = {scriptWindow(), objectWindow(), resultWindow()};
    helpWorks = false;
    for (PanelWindow* w : all)
        press(w, Qt::Key_F1);
    objectWindow()->report("something else");
    helpWorks = true;
    press(resultWindow(), Qt::Key_F1);
    EXPECT_EQ(scriptWindow()->reported(), "");
    EXPECT_EQ(objectWindow()->reported(), "something else");
    EXPECT_EQ(resultWindow()->reported(), helpShownMessage(false));

    helpEndsAtOnce = true;
    press(objectWindow(), Qt::Key_F1);
    EXPECT_EQ(objectWindow()->reported(), helpShownMessage(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return objectWindow()->reported() == "help viewer ended"; }));
    EXPECT_EQ(scriptWindow()->reported(), "");
    helpEndsAtOnce = false;
    press(scriptWindow(), Qt::Key_F1);
    EXPECT_EQ(objectWindow()->reported(), "");
}

// F1 without a browser to start: the installed pages in the panel's help window, their links and
// pictures working; the status bar says where the help went.
TEST_F(Application_, HelpWithoutABrowserOpensInAHelpWindow) {
    shareFolder = file("share");
    ASSERT_TRUE(QDir().mkpath(file("share/help")));
    writeBytes(file("share/help/index.html"),
               "<html><head><title>Ruvex のヘルプ</title></head><body><h1>ヘルプ</h1>"
               "<img src=\"ruvex.png\" width=\"32\"><a href=\"more.html#end\">more</a>"
               "</body></html>");
    writeBytes(file("share/help/more.html"),
               "<html><head><title>続き</title></head><body><p id=\"end\">続き</p></body></html>");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file("share/help/ruvex.png")));
    helpWorks = false;
    start();
    EXPECT_EQ(app->helpWindow(), nullptr);
    press(objectWindow(), Qt::Key_F1);
    HelpWindow* help = app->helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(objectWindow()->reported(), helpShownMessage(true));
    QTextBrowser* browser = help->browser();
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(file("share/help/index.html")));
    EXPECT_EQ(help->windowTitle(), "Ruvex のヘルプ");
    const QVariant image = browser->document()->resource(
        QTextDocument::ImageResource, QUrl::fromLocalFile(file("share/help/ruvex.png")));
    EXPECT_FALSE(image.value<QImage>().isNull() && image.value<QPixmap>().isNull());
    emit browser->anchorClicked(QUrl("more.html#end"));
    EXPECT_EQ(browser->source().fileName(), "more.html");
    EXPECT_EQ(help->windowTitle(), "続き");

    // With a browser: it shows the help, and the status bar says so.
    helpWorks = true;
    press(resultWindow(), Qt::Key_F1);
    EXPECT_EQ(resultWindow()->reported(), helpShownMessage(false));
}

// The help names every command of the windows' menus, and the README every command beyond the
// file and edit basics, with how to start the program before it is installed.
TEST_F(Application_, HelpAndReadmeNameEveryCommand) {
    const QDir source(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../.."));
    const QString help = QString::fromUtf8(readBytes(source.filePath("resources/help/index.html")));
    const QString readme = QString::fromUtf8(readBytes(source.filePath("README.md")));
    ASSERT_FALSE(help.isEmpty());
    ASSERT_FALSE(readme.isEmpty());
    start();
    // A caption as the text names it: without its access key and dots.
    const auto named = [](QString caption) {
        caption.remove(QRegularExpression(" ?\\(&.\\)"));
        caption.remove("...");
        caption.remove('&');
        return caption.trimmed();
    };
    QStringList commands;
    std::function<void(const QMenu*)> collect = [&](const QMenu* menu) {
        for (const QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            commands << named(a->text());
            // The lists the settings and the font table fill are named as lists.
            const QString name = a->objectName();
            if (a->menu() && name != "fontMenu" && name != "fontSizeMenu" &&
                name != "webReferenceMenu" && a->menu()->objectName() != "codingMenu")
                collect(a->menu());
        }
    };
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        for (const QAction* a : w->menuBar()->actions())
            collect(a->menu());
    }
    commands << named(resultWindow()->diffView()->toggle()->text())
             << named(resultWindow()->consoleToggle()->text());
    commands.removeDuplicates();
    for (const QString& command : std::as_const(commands))
        EXPECT_TRUE(help.contains(command)) << "the help does not name " << command.toStdString();

    const QStringList beyondBasics{"開始",
                                   "選択範囲で実行",
                                   "結果をオブジェクトへ",
                                   "ファイルに適用",
                                   "ステップ実行",
                                   "プロファイル",
                                   "自動実行",
                                   "この言語も自動実行",
                                   "テスト",
                                   "説明",
                                   "一致と組",
                                   "ステップを追加",
                                   "出力を見る",
                                   "差分",
                                   "検索",
                                   "置換",
                                   "シェルスクリプトとして書き出す",
                                   "--apply",
                                   "行へ移動",
                                   "文字コード",
                                   "印刷プレビュー"};
    for (const QString& command : beyondBasics) {
        EXPECT_TRUE(commands.contains(command) || command == "--apply") << command.toStdString();
        EXPECT_TRUE(readme.contains(command)) << "README does not name " << command.toStdString();
        EXPECT_TRUE(help.contains(command)) << "the help does not name " << command.toStdString();
    }
    // Before it is installed the program is not on the PATH.
    EXPECT_TRUE(readme.contains("build/bin/ruvex"));
    EXPECT_TRUE(help.contains("build/bin/ruvex"));
}

// Every command that tells a failure in its window takes the old one away when it succeeds.
TEST_F(Application_, EverySuccessClearsItsWindowsOldFailure) {
    // The desktop's opener and a terminal on the PATH that leave a mark and end.
    QTemporaryDir bin;
    writeBytes(bin.filePath("xdg-open"),
               "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + file("pages").toUtf8() + "'\n");
    writeBytes(bin.filePath("x-terminal-emulator"),
               "#!/bin/sh\n: > '" + file("terminal-ran").toUtf8() + "'\n");
    for (const char* name : {"xdg-open", "x-terminal-emulator"})
        QFile::setPermissions(bin.filePath(name),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto pages = [&] {
        return QFile::exists(file("pages")) ? readBytes(file("pages")).count('\n') : 0;
    };
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    start();
    writeBytes(file("a.sed"), "s/a/b/\n");

    auto print = [this](PanelWindow* w) {
        dialogOf(w).pdfPath = file("clear.pdf");
        dialogOf(w).replies = {DialogReply{true, {}, 0, 1}};
        w->printFile();
    };
    auto open = [this](PanelWindow* w) {
        dialogOf(w).replies = {accepted(file("a.sed"))};
        w->openFile();
    };
    auto saveAs = [this](PanelWindow* w) {
        dialogOf(w).replies = {accepted(file(w->objectName() + ".txt"))};
        w->saveFileAs();
    };
    auto save = [](PanelWindow* w) { w->saveFile(); };
    auto help = [](PanelWindow* w) { press(w, Qt::Key_F1); };
    auto run = [this](PanelWindow*) { press(scriptWindow(), Qt::Key_F5); };
    ScriptWindow* script = scriptWindow();
    const struct {
        const char* name;
        PanelWindow* window;
        std::function<void(PanelWindow*)> command;
        QString says = {}; // in place of the old failure; empty: nothing
    } cases[] = {
        {"Open", script, open},
        {"Save", script, save},
        {"Save As", script, saveAs},
        {"Print", script, print},
        {"Run", script, run},
        {"Web reference", script, [script](PanelWindow*) { script->openWebReference(0); }},
        {"Home page", script, [script](PanelWindow*) { script->openHomePage(); }},
        {"Help", script, [](PanelWindow* w) { item(w, "helpAction")->trigger(); },
         helpShownMessage(false)},
        {"Prompt", script, [](PanelWindow* w) { item(w, "promptAction")->trigger(); }},
        {"Open", objectWindow(), open},
        {"Save", objectWindow(), save},
        {"Save As", objectWindow(), saveAs},
        {"Print", objectWindow(), print},
        {"F1", objectWindow(), help, helpShownMessage(false)},
        {"Save As", resultWindow(), saveAs},
        {"Save", resultWindow(), save},
        {"Print", resultWindow(), print},
        {"F1", resultWindow(), help, helpShownMessage(false)},
        {"Run", resultWindow(), run},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window->objectName().toStdString() + " " + c.name);
        c.window->report("an old failure");
        c.command(c.window);
        EXPECT_EQ(c.window->reported(), c.says);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return pages() == 2; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file("terminal-ran")); }));
    qputenv("PATH", path);
}

class Run : public AppFixture {
protected:
    // Fills both editors, picks the language by its place in the list, counted from 0, and starts
    // the run with F5 as a user would. The key press returns only when the run has ended and its
    // result is loaded, which is why the tests can check the result at once.
    void runWith(const QByteArray& script, const QByteArray& object, int language) {
        scriptWindow()->editor()->setBytes(script);
        objectWindow()->editor()->setBytes(object);
        scriptWindow()->setListIndex(language);
        activate(scriptWindow());
        QTest::keyClick(scriptWindow()->editor(), Qt::Key_F5);
    }
};

TEST_F(Run, SedResultGoesToTheResultWindowWhichTakesTheFocus) {
    start();
    // The object has a CR LF inside and no line end at its close; both must come through
    // unchanged.
    runWith("s/cat/dog/g", "a cat\r\ncat, cat", 0);
    EXPECT_EQ(textOf(resultWindow()), "a dog\r\ndog, dog");
    EXPECT_TRUE(QTest::qWaitForWindowActive(resultWindow()));
    EXPECT_EQ(resultWindow()->runStatus(), "終了状態 0");
    EXPECT_FALSE(resultWindow()->consoleShown());
    // The template's scr, obj and res are replaced by the names of the work files. The single
    // quotes keep the shell from expanding the dollar signs in them.
    EXPECT_EQ(readBytes(progFile("temp.bat")), "sed -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'\n");
    // Paths and Save states stay.
    EXPECT_FALSE(resultWindow()->saveEnabled());
    EXPECT_TRUE(resultWindow()->path().isEmpty());
}

// F5 and Ctrl+Shift+F5 run from the object and result windows as from the script window's menu,
// the selection being the object window's.
TEST_F(Run, F5AndTheSelectionRunFromEveryWindow) {
    start();
    scriptWindow()->editor()->setBytes("s/^/>/");
    objectWindow()->editor()->setBytes("one\ntwo\n");
    scriptWindow()->setListIndex(0);
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(objectWindow()), static_cast<PanelWindow*>(resultWindow())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        resultWindow()->editor()->setBytes("");
        objectWindow()->editor()->select(0, 0);
        press(w, Qt::Key_F5);
        EXPECT_EQ(textOf(resultWindow()), ">one\n>two\n");
        objectWindow()->editor()->select(4, 8);
        press(w, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(readBytes(progFile("Object.$$$")), "two\n");
        EXPECT_EQ(textOf(resultWindow()), ">two\n");
    }
}

// No language is chosen here, so the default index 1, GREP, is in force. The script dog is the
// pattern; it is found in hotdog and dogma but not in cat.
TEST_F(Run, RunButtonAndGrepTemplate) {
    start();
    scriptWindow()->editor()->setBytes("dog");
    objectWindow()->editor()->setBytes("cat\r\nhotdog\r\ndogma");
    QTest::mouseClick(scriptWindow()->runButton(), Qt::LeftButton);
    EXPECT_EQ(textOf(resultWindow()), "hotdog\r\ndogma\n"); // grep ends its last line
}

TEST_F(Run, MissingToolIsShownInTheConsolePane) {
    start();
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // An empty folder as PATH hides sed from the shell. PATH is put back right after the run,
    // before the checks.
    qputenv("PATH", empty.path().toLocal8Bit());
    runWith("s/a/b/", "a", 0);
    qputenv("PATH", path);
    // 127 is what a shell returns for a command it cannot find.
    EXPECT_EQ(resultWindow()->runStatus(), "終了状態 127・コンソール出力あり (F8)");
    EXPECT_TRUE(resultWindow()->consoleText().contains("sed: not found"))
        << resultWindow()->consoleText().toStdString();
    EXPECT_TRUE(resultWindow()->consoleShown());
    // The result text is what the redirection left: an empty file.
    EXPECT_EQ(textOf(resultWindow()), "");
    EXPECT_EQ(placeholderOf(resultWindow()), "(no data)");

    // The pane closes and opens again with F8, without a menu.
    activate(resultWindow());
    QTest::keyClick(resultWindow()->editor(), Qt::Key_F8);
    EXPECT_FALSE(resultWindow()->consoleShown());
    QTest::keyClick(resultWindow()->editor(), Qt::Key_F8);
    EXPECT_TRUE(resultWindow()->consoleShown());
}

// The console pane shows its end when it opens; F8 opens and closes it from every window.
TEST_F(Run, ConsoleOpensAtItsEndAndF8TogglesItInEveryWindow) {
    // This template does not redirect, so the 300 lines of seq go to the console, more than the
    // pane can show at once.
    writeBytes(progFile("Ruvex.cfg"), "SH,sh scr,sh\n");
    start();
    runWith("seq 1 300; exit 1", "", 0);
    ASSERT_TRUE(resultWindow()->consoleShown()) << "a failed run that said why shows it";
    QScrollBar* bar = resultWindow()->findChild<TextArea*>("consoleText")->verticalScrollBar();
    // The maximum has to be above 0, or a pane with nothing to scroll would pass with 0 == 0.
    auto atEnd = [bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); };
    EXPECT_TRUE(QTest::qWaitFor(atEnd));

    PanelWindow* windows[] = {scriptWindow(), objectWindow(), resultWindow()};
    for (PanelWindow* w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        press(w, Qt::Key_F8);
        EXPECT_FALSE(resultWindow()->consoleShown());
        // Moved to the top while the pane is closed, so that opening it must itself scroll to the
        // end.
        bar->setValue(0);
        press(w, Qt::Key_F8);
        EXPECT_TRUE(resultWindow()->consoleShown());
        EXPECT_TRUE(QTest::qWaitFor(atEnd));
        EXPECT_EQ(QApplication::activeWindow(), w) << "the focus stays in the window";
    }
}

// While the batch runs, the result window shows what the tool has written so far and the wait
// hears the bytes; the end comes once the batch has ended, the whole result the tool's bytes.
TEST_F(Run, ResultShowsAsTheToolWritesIt) {
    struct Watch : PlainBatchWaiter {
        std::function<void()> during;
        std::vector<qint64>* told = nullptr;
        // The timer fires from the event loop that the base wait runs, so during looks at the
        // window in the midst of the run. The timer is local and ends with the wait, so no later
        // tick can call during.
        void wait(BatchProcess& process) override {
            QTimer check;
            check.setInterval(10);
            QObject::connect(&check, &QTimer::timeout, [&] {
                if (during)
                    during();
            });
            check.start();
            PlainBatchWaiter::wait(process);
        }
        void progress(qint64 bytes) override { told->push_back(bytes); }
    };
    std::vector<qint64> told; // the wait goes with the run
    bool waited = false;
    std::function<void()> letGo;
    // letGo is still empty at this point. It is captured by reference and set below, before the
    // run starts the timer that calls it.
    waiterFactory = [&](QWidget*) {
        auto w = std::make_unique<Watch>();
        w->during = [&] { letGo(); };
        w->told = &told;
        waited = true;
        return std::unique_ptr<BatchWaiter>(std::move(w));
    };
    writeBytes(progFile("Ruvex.cfg"), "SH,sh scr > res,sh\n");
    start();
    // The script's read blocks on this fifo until a writer opens it, so the run cannot end before
    // the first part has been seen.
    ASSERT_EQ(::mkfifo(QFile::encodeName(progFile("go")).constData(), 0600), 0);
    QByteArray seenDuring;
    // Once the first part shows, the script is let go on; it waits for that on the fifo.
    letGo = [&] {
        // Acts once only: after the script has read its line nobody reads the fifo, and opening it
        // again for writing would block the test for good. The exact text is asked for, so a first
        // part that is only half shown lets nothing go.
        if (!seenDuring.isEmpty() || textOf(resultWindow()) != "first\r\n日本")
            return;
        seenDuring = textOf(resultWindow());
        QFile go(progFile("go"));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        go.write("\n");
    };
    // The first printf ends without a line end, so its text has to show before the line is
    // complete.
    scriptWindow()->editor()->setBytes(
        "printf 'first\\r\\n日本'; read x < go; printf '語 second\\n'\n");
    scriptWindow()->setListIndex(0);
    activate(scriptWindow());
    QTest::keyClick(scriptWindow()->editor(), Qt::Key_F5);
    ASSERT_TRUE(waited);
    EXPECT_EQ(seenDuring, "first\r\n日本");
    EXPECT_EQ(textOf(resultWindow()), "first\r\n日本語 second\n");
    EXPECT_EQ(readBytes(progFile("Result.$$$")), textOf(resultWindow()));
    EXPECT_FALSE(resultWindow()->editor()->isLoading());
    EXPECT_TRUE(resultWindow()->differs()); // a run's result, never saved
    // That is 13 bytes: 7 for the word first with its CR LF, and 3 for each of the two characters
    // in UTF-8.
    EXPECT_NE(std::find(told.begin(), told.end(), qint64(seenDuring.size())), told.end())
        << "the bytes so far told while the first part showed";
}

// 結果をオブジェクトへ after F5: the result replaces the whole object, its path kept, as one
// edit that Undo takes back; after a selection run, only the selection, which alone was run.
TEST_F(Run, ResultBackToTheObjectWholeOrItsSelection) {
    writeBytes(file("in.txt"), "cat\r\ndog cat\r\n");
    objectArg = file("in.txt");
    start();
    scriptWindow()->editor()->setBytes("s/cat/CAT/g");
    scriptWindow()->setListIndex(0);
    activate(scriptWindow());
    QTest::keyClick(scriptWindow()->editor(), Qt::Key_F5);
    ASSERT_EQ(textOf(resultWindow()), "CAT\r\ndog CAT\r\n");
    item(scriptWindow(), "resultToObjectAction")->trigger();
    EXPECT_EQ(textOf(objectWindow()), "CAT\r\ndog CAT\r\n");
    EXPECT_EQ(objectWindow()->path(), file("in.txt"));
    EXPECT_TRUE(objectWindow()->differs());
    EXPECT_EQ(objectWindow()->reported(),
              "結果をオブジェクトに戻しました (元に戻す (Ctrl+Z) で取り消せます)");
    press(objectWindow(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(objectWindow()), "cat\r\ndog cat\r\n");
    EXPECT_FALSE(objectWindow()->differs());

    // The second line's "dog cat" selected: Object.$$$ holds only it.
    TextArea* object = objectWindow()->editor();
    object->select(5, 12);
    activate(scriptWindow());
    QTest::keyClick(scriptWindow()->editor(), Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(readBytes(progFile("Object.$$$")), "dog cat");
    ASSERT_EQ(textOf(resultWindow()), "dog CAT");
    item(scriptWindow(), "resultToObjectAction")->trigger();
    EXPECT_EQ(textOf(objectWindow()), "cat\r\ndog CAT\r\n");
    press(objectWindow(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(objectWindow()), "cat\r\ndog cat\r\n");
    // The selection's bytes changed since the run: nothing is replaced, and the user is told.
    object->replaceRange(5, 6, "D");
    item(scriptWindow(), "resultToObjectAction")->trigger();
    EXPECT_EQ(textOf(objectWindow()), "cat\r\nDog cat\r\n");
    EXPECT_EQ(scriptWindow()->reported(),
              "実行した範囲が実行後に変更されたため、結果をオブジェクトに戻せません");

    // Without a selection the selection run runs nothing, and says why.
    object->select(0, 0);
    item(scriptWindow(), "selectionRunAction")->trigger();
    EXPECT_EQ(scriptWindow()->reported(), "オブジェクトウィンドウで実行する範囲を選択してください");
    EXPECT_EQ(textOf(resultWindow()), "dog CAT");
}

// シェルスクリプトとして書き出す: written where the save dialog says, runnable, the panel's own
// Save dialog left as it was; the script run by sh gives the window's result.
TEST_F(Run, ExportAsAShellScript) {
    start();
    scriptWindow()->editor()->setBytes("s/cat/dog/\r\n");
    objectWindow()->editor()->setBytes("a cat\n");
    scriptWindow()->setListIndex(0);
    ScriptedDialog& d = dialogOf(scriptWindow());
    // Set beforehand as the Save dialog's file name, to see that the export, which uses the same
    // dialog, leaves it alone.
    d.fileName = file("earlier.sed");
    d.replies.push_back(accepted(file("out.sh")));
    item(scriptWindow(), "exportAction")->trigger();
    EXPECT_EQ(scriptWindow()->reported(), "シェルスクリプトを書き出しました: " + file("out.sh"));
    EXPECT_TRUE(QFileInfo(file("out.sh")).isExecutable());
    EXPECT_EQ(d.fileName, file("earlier.sed"));
    ASSERT_EQ(d.calls.size(), 1u);
    EXPECT_EQ(d.calls[0].filter, "シェルスクリプト (*.sh)|*.sh|すべてのファイル (*.*)|*.*|");
    activate(scriptWindow());
    // The window's own run supplies the text to compare with. The script's CR LF goes through both
    // ways and has to give the same result.
    QTest::keyClick(scriptWindow()->editor(), Qt::Key_F5);
    QProcess sh;
    sh.start("/bin/sh", {file("out.sh")});
    sh.write(textOf(objectWindow()));
    // Ends the script's input; sed would otherwise wait for more until the time is up.
    sh.closeWriteChannel();
    ASSERT_TRUE(sh.waitForFinished(30000));
    EXPECT_EQ(sh.readAllStandardOutput(), textOf(resultWindow()));

    scriptWindow()->setListIndex(-1);
    item(scriptWindow(), "exportAction")->trigger();
    EXPECT_EQ(scriptWindow()->reported(), "書き出す前に言語を選択してください");
}

TEST_F(Run, WorkFileFailureIsToldInTheScriptWindow) {
    start();
    ASSERT_TRUE(QDir(prog()).mkdir("Script.$$$"));
    runWith("s/a/b/", "a", 0);
    // Only that something is told matters here, not its words. With the script not written the
    // batch is not run, so the run status stays empty.
    EXPECT_FALSE(scriptWindow()->reported().isEmpty());
    EXPECT_EQ(textOf(resultWindow()), "");
    EXPECT_EQ(placeholderOf(resultWindow()), "(no data)"); // nothing ran, nothing read
    EXPECT_TRUE(resultWindow()->runStatus().isEmpty());
}

TEST_F(Run, NoLanguageSelectedRunsNothing) {
    start();
    scriptWindow()->setListIndex(-1);
    activate(scriptWindow());
    QTest::keyClick(scriptWindow()->editor(), Qt::Key_F5);
    // The batch is still written, as a bare line end, so no earlier command is left in it.
    EXPECT_EQ(readBytes(progFile("temp.bat")), "\n");
    EXPECT_EQ(textOf(resultWindow()), ""); // the result file is emptied before every run
    EXPECT_EQ(placeholderOf(resultWindow()), "(no data)");
}

// A template that does not write the result shows an empty one, not the last run's.
TEST_F(Run, TemplateWithoutTheResultShowsAnEmptyResult) {
    writeBytes(progFile("Ruvex.cfg"), "SED,sed -f scr obj > res,sed\nSH,sh scr,sh\n");
    start();
    // This run leaves dog in the result, which the next one would show again if the file were not
    // emptied before it.
    runWith("s/cat/dog/", "cat", 0);
    ASSERT_EQ(textOf(resultWindow()), "dog");
    runWith("echo to the console", "cat", 1);
    EXPECT_EQ(readBytes(progFile("Result.$$$")), "");
    EXPECT_EQ(textOf(resultWindow()), "");
    EXPECT_EQ(placeholderOf(resultWindow()), "(no data)");
    // The run succeeds, but its echo went to the console, as the template has no res; the status
    // line points there.
    EXPECT_EQ(resultWindow()->runStatus(), "終了状態 0・コンソール出力あり (F8)");
    EXPECT_EQ(resultWindow()->consoleText(), "to the console\n");
}

} // namespace

namespace {

// Asks to stop the load of the result as soon as its first piece is in.
class StopTheLoad : public PlainBatchWaiter {
public:
    // False asks the loader to stop, so a result longer than its first piece is cut short.
    bool poll() override { return false; }
};

// A tool that puts another file in the result's place (sed -i, a rename) while the panel reads
// the first: the result shown is the file that has the name at the end.
TEST_F(Run, AResultReplacedWhileStreamedIsTheNewFile) {
    writeBytes(progFile("Ruvex.cfg"), "SH,sh scr,.sh\n");
    start();
    // The old file stays until this process has it open.
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    runWith("printf 'old\\n' > 'Result.$$$'\n"
            "until ls -l /proc/" +
                self +
                "/fd | grep -q 'Result'; do sleep 0.01; done\n"
                "printf 'new\\n' > next && mv next 'Result.$$$'\n",
            "", 0);
    EXPECT_EQ(textOf(resultWindow()), "new\n");
    EXPECT_FALSE(resultWindow()->document()->isPartial());
}

// A result whose load is stopped shows its beginning, says so, and is never saved as whole.
TEST_F(Run, StoppedLoadShowsTheBeginningAndIsNotSavedAsWhole) {
    waiterFactory = [](QWidget*) { return std::unique_ptr<BatchWaiter>(new StopTheLoad); };
    writeBytes(progFile("Ruvex.cfg"), "SH,sh scr,.sh\n");
    start();
    const int Sh = 0;
    const qint64 size = 4 * 1024 * 1024;
    // The script writes Result.$$$ by itself, since the template has no res: 4 MiB of x, more than
    // one piece of the load.
    runWith("head -c " + QByteArray::number(size) + " /dev/zero | tr '\\0' x > 'Result.$$$'", "",
            Sh);
    const qint64 shown = resultWindow()->editor()->byteLength();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, size);
    EXPECT_TRUE(resultWindow()->document()->isPartial());
    EXPECT_EQ(
        resultWindow()->reported(),
        QString("読み込みを中止しました: %1 / %2 バイトを表示しています").arg(shown).arg(size));

    const QString result = file("result.txt");
    writeBytes(result, "kept\n");
    // An accepting answer is ready, so the file would be overwritten if the refusal did not come
    // first.
    dialogOf(resultWindow()).replies = {accepted(result)};
    resultWindow()->saveFileAs();
    EXPECT_EQ(resultWindow()->reported(), "読み込みを途中で止めたテキストは保存できません");
    EXPECT_EQ(readBytes(result), "kept\n");
    EXPECT_TRUE(dialogOf(resultWindow()).calls.empty()) << "refused before any dialog";

    // A whole result again is saved as usual.
    waiterFactory = nullptr;
    runWith("printf 'whole\\n' > 'Result.$$$'", "", Sh);
    EXPECT_FALSE(resultWindow()->document()->isPartial());
}

// Counts the turns of the windows' events that the load of the result gives, once the batch
// has ended.
class CountLoadTurns : public PlainBatchWaiter {
public:
    explicit CountLoadTurns(int* turns) : turns_(turns) {}
    void wait(BatchProcess& process) override {
        PlainBatchWaiter::wait(process);
        ended_ = true;
    }
    bool poll() override {
        if (ended_)
            ++*turns_;
        return true;
    }

private:
    int* turns_;
    bool ended_ = false;
};

// A result the first piece holds is shown whole in one go: no paint of it half-loaded (a bigger
// one lets the windows run between its pieces: StoppedLoadShowsTheBeginningAndIsNotSavedAsWhole).
TEST_F(Run, AResultInOnePieceLoadsWithoutATurnOfEvents) {
    int turns = 0;
    waiterFactory = [&turns](QWidget*) {
        return std::unique_ptr<BatchWaiter>(new CountLoadTurns(&turns));
    };
    writeBytes(progFile("Ruvex.cfg"), "SH,sh scr,.sh\n");
    start();
    const int Sh = 0;
    for (const qint64 size : {qint64(1024), qint64(DetectPrefix)}) {
        SCOPED_TRACE(size);
        turns = 0;
        runWith("head -c " + QByteArray::number(size) + " /dev/zero | tr '\\0' x > 'Result.$$$'",
                "", Sh);
        EXPECT_EQ(resultWindow()->editor()->byteLength(), size);
        EXPECT_FALSE(resultWindow()->document()->isPartial());
        EXPECT_EQ(turns, 0);
    }
}

// A big text is shown unwrapped, the status bar says so, and the Edit menu wraps it on request.
TEST_F(Run, BigTextsAreShownUnwrappedUntilAsked) {
    start();
    const QString big = file("big.txt");
    // The first line alone is WrapLimit bytes long and the rest adds 5, so the text is over the
    // limit whether or not the limit itself still counts as small.
    writeBytes(big, QByteArray(WrapLimit, 'x') + "\nend\n");
    dialogOf(objectWindow()).replies = {accepted(big)};
    objectWindow()->openFile();
    auto* word = objectWindow()->findChild<QLabel*>("unwrappedLabel");
    ASSERT_NE(word, nullptr);
    QAction* wrap = item(objectWindow(), "wrapAction");
    EXPECT_FALSE(objectWindow()->editor()->isWrapped());
    EXPECT_FALSE(wrap->isChecked());
    // isVisibleTo asks whether the label would show along with its window, so the answer does not
    // depend on the window being on the screen.
    EXPECT_TRUE(word->isVisibleTo(objectWindow()));
    wrap->trigger();
    EXPECT_TRUE(objectWindow()->editor()->isWrapped());
    EXPECT_FALSE(word->isVisibleTo(objectWindow()));

    objectWindow()->editor()->setBytes("small\n");
    EXPECT_TRUE(objectWindow()->editor()->isWrapped());
    EXPECT_TRUE(wrap->isChecked());
}

} // namespace
