// New, Open, Save, Save As, the "参照" and "保存" buttons and the dialog objects' state, driven
// through the windows' own actions, shortcuts and buttons.
#include "core/textfile.h"
#include "support/testutil.h"
#include "ui/uitest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// Checks what the file commands do to the script, object and result windows, by comparing State
// snapshots of path, text, file-name box and whether Save is enabled. Each window has a
// ScriptedDialog in place of a real one: a test queues replies, runs a command, then reads the
// recorded calls, and a dialog with no reply left counts as cancelled. Failures are read from the
// window's own report. The permission tests at the end run in a second process under another user.
// This constant is the part of the script filter that stays the same whatever the language.
const QString Builtin = "|すべてのスクリプトファイル|*.sed;*.grep;*.awk|すべてのファイル|*.*|";

class FileCommands : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        start();
    }
    // Types into the window's file-name box, with the focus there.
    static void typeIntoPathBox(PanelWindow* w, const QString& text) {
        // Keys and focus need an active window, and selectAll makes the typed text replace the
        // path shown instead of adding to it.
        activate(w);
        w->pathBox()->setFocus();
        w->pathBox()->selectAll();
        QTest::keyClicks(w->pathBox(), text);
    }
};

TEST_F(FileCommands, OpenSaveAsSaveAndNewInEachWindow) {
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QString in = file(w->objectName() + "-in.txt");
        const QString out = file(w->objectName() + "-out.txt");
        writeBytes(in, "first\nsecond\n");
        ScriptedDialog& d = dialogOf(w);

        d.replies = {accepted(in)};
        press(w, Qt::Key_O, Qt::ControlModifier);
        // Opening sets the path and the box together and enables Save, which the steps below rely
        // on.
        EXPECT_EQ(state(w), (State{in, "first\nsecond\n", in, true}));

        w->editor()->setBytes("changed");
        press(w, Qt::Key_S, Qt::ControlModifier); // no dialog
        // The one call is the Open above; a Save that asked for a name would make it 2.
        EXPECT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(readBytes(in), "changed");

        d.replies = {accepted(out)};
        press(w, Qt::Key_F12);
        EXPECT_EQ(d.calls.back().kind, DialogKind::Save);
        // Save As moves the window to the new path, so a later Save would write to out and no
        // longer to in.
        EXPECT_EQ(state(w), (State{out, "changed", out, true}));
        EXPECT_EQ(readBytes(out), "changed");

        press(w, Qt::Key_N, Qt::ControlModifier);
        // New drops the path as well as the text, and Save is disabled with it: there is no file
        // left to write to.
        EXPECT_EQ(state(w), (State{"", "", "", false}));
        // Ctrl+S does nothing while Save is disabled.
        const size_t calls = d.calls.size();
        press(w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(d.calls.size(), calls);
        EXPECT_EQ(state(w), (State{"", "", "", false}));
    }
    // The script window was emptied first, so this shows that the commands in the other two
    // windows did not give it a path.
    EXPECT_EQ(scriptWindow()->path(), "");
}

// Enter in a file-name box opens the typed file (the result window saves to it), without a
// dialog; the box shows the window's path again whatever became of it.
TEST_F(FileCommands, EnterInThePathBoxOpensOrSavesTheTypedPath) {
    writeBytes(file("edit.awk"), "{ print }\n");
    writeBytes(file("in.txt"), "object\n");
    resultWindow()->editor()->setBytes("result\n");
    struct Case {
        PanelWindow* window;
        QString typed;
        State after;
        QByteArray fileBytes; // what the typed file holds afterwards
    } cases[] = {
        {scriptWindow(),
         file("edit.awk"),
         {file("edit.awk"), "{ print }\n", file("edit.awk"), true},
         "{ print }\n"},
        {objectWindow(), "in.txt", {}, {}}, // filled in below: relative to no file yet
        {resultWindow(),
         file("out.txt"),
         {file("out.txt"), "result\n", file("out.txt"), true},
         "result\n"},
    };
    // A relative path is taken in the folder of the window's file.
    objectWindow()->openPath(file("other.txt"));
    // other.txt does not exist, but its folder is enough to resolve the typed in.txt to
    // file("in.txt"). Index 1 must stay the object window's entry in the table.
    cases[1].after = {file("in.txt"), "object\n", file("in.txt"), true};
    cases[1].fileBytes = "object\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        // An old message is planted so that the empty report below proves a success clears it.
        c.window->report("an old failure");
        typeIntoPathBox(c.window, c.typed);
        QTest::keyClick(c.window->pathBox(), Qt::Key_Return);
        EXPECT_EQ(state(c.window), c.after);
        // For the result window this is what Enter saved; for the other two it shows that opening
        // wrote nothing to the file.
        EXPECT_EQ(readBytes(c.after.path), c.fileBytes);
        EXPECT_TRUE(c.window->reported().isEmpty()) << c.window->reported().toStdString();
        EXPECT_TRUE(dialogOf(c.window).calls.empty());
    }
    EXPECT_EQ(scriptWindow()->listIndex(), 2); // the language of the opened script: GAWK
    EXPECT_EQ(resultWindow()->path(), file("out.txt"));

    // A failed save keeps the window's path, and the box shows it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // The snapshot is taken before typing, so equality afterwards also means that the box has
    // dropped the folder's name.
    const State before = state(resultWindow());
    typeIntoPathBox(resultWindow(), file("folder"));
    QTest::keyClick(resultWindow()->pathBox(), Qt::Key_Return);
    EXPECT_EQ(state(resultWindow()), before);
    EXPECT_TRUE(resultWindow()->reported().startsWith("保存できませんでした: " + file("folder")))
        << resultWindow()->reported().toStdString();
}

// Editing that ends without Enter leaves the window as it was and its path in the box.
TEST_F(FileCommands, PathBoxLeftWithoutEnterShowsTheWindowsPathAgain) {
    // The object window gets a path to go back to, while the other two have none and must go back
    // to an empty box.
    writeBytes(file("a.txt"), "a\n");
    objectWindow()->openPath(file("a.txt"));
    // The typed file exists with text of its own, so a mistaken open would change the state and a
    // mistaken save would change the bytes.
    writeBytes(file("b.txt"), "b\n");
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const State before = state(w);
        typeIntoPathBox(w, file("b.txt"));
        // Without this check, keys that never reached the box would let the comparison below pass
        // for nothing.
        ASSERT_EQ(w->pathBox()->text(), file("b.txt"));
        // Moving the focus to the editor ends the editing without Enter.
        w->editor()->setFocus();
        EXPECT_EQ(state(w), before);
        EXPECT_EQ(readBytes(file("b.txt")), "b\n") << "nothing saved to the typed path";
    }
}

TEST_F(FileCommands, SaveButtonSavesOrAsksForAName) {
    struct Case {
        PanelWindow* window;
        QPushButton* saveButton;
    } cases[] = {{scriptWindow(), scriptWindow()->saveButton()},
                 {objectWindow(), objectWindow()->saveButton()},
                 {resultWindow(), resultWindow()->saveButton()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        ScriptedDialog& d = dialogOf(c.window);
        c.window->editor()->setBytes("text");
        const QString name = file(c.window->objectName() + ".txt");
        // One reply serves the first click only; the second click has to manage without a dialog.
        d.replies = {accepted(name)};
        QTest::mouseClick(c.saveButton, Qt::LeftButton); // Save disabled: Save As
        ASSERT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(d.calls[0].kind, DialogKind::Save);
        EXPECT_TRUE(c.window->saveEnabled());
        c.window->editor()->setBytes("more");
        QTest::mouseClick(c.saveButton, Qt::LeftButton); // Save enabled: no dialog
        EXPECT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(readBytes(name), "more");
    }
}

TEST_F(FileCommands, BrowseButtons) {
    QTest::mouseClick(scriptWindow()->browseButton(), Qt::LeftButton);
    QTest::mouseClick(objectWindow()->browseButton(), Qt::LeftButton);
    QTest::mouseClick(resultWindow()->browseButton(), Qt::LeftButton);
    // at() throws when no dialog was shown, so a dead button fails the test instead of reading
    // past the end. The result window's button asks where to save, since its text is output.
    EXPECT_EQ(dialogOf(scriptWindow()).calls.at(0).kind, DialogKind::Open);
    EXPECT_EQ(dialogOf(objectWindow()).calls.at(0).kind, DialogKind::Open);
    EXPECT_EQ(dialogOf(resultWindow()).calls.at(0).kind, DialogKind::Save);
}

TEST_F(FileCommands, CancelledDialogChangesNothing) {
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        // The window is given a real file first, so that a cancel which cleared or replaced
        // anything would show.
        writeBytes(file("a.txt"), "a\n");
        dialogOf(w).replies = {accepted(file("a.txt"))};
        w->openFile();
        const State before = state(w);
        const int lang = scriptWindow()->listIndex();
        // openFile takes the cancel and saveFileAs the accepted empty name, which must count as no
        // choice at all.
        dialogOf(w).replies = {cancelled(), accepted("")}; // a cancel, then an empty name
        w->openFile();
        w->saveFileAs();
        EXPECT_EQ(state(w), before);
        EXPECT_EQ(scriptWindow()->listIndex(), lang);
    }
}

TEST_F(FileCommands, CancelAfterAPrintIsAFailureAndChangesNothing) {
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->editor()->setBytes("keep");
        ScriptedDialog& d = dialogOf(w);
        d.replies = {cancelled()};
        press(w, Qt::Key_P, Qt::ControlModifier);
        ASSERT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(d.calls[0].kind, DialogKind::printText);
        // Printing turns cancelError on and it stays on, so a later cancel in this dialog comes
        // back as DialogOutcome::Error. The cancelled print itself is not reported.
        EXPECT_TRUE(d.cancelError);
        EXPECT_TRUE(w->reported().isEmpty()) << w->reported().toStdString();

        const State before = state(w);
        d.replies = {cancelled(), cancelled()};
        // Asked directly, the dialog shows the Error outcome that the two key presses below must
        // take without changing the window.
        EXPECT_EQ(d.showOpen(w), DialogOutcome::Error);
        press(w, Qt::Key_O, Qt::ControlModifier);
        press(w, Qt::Key_F12);
        // The print, showOpen, Ctrl+O and F12 make 4. Two replies were queued for the last three
        // dialogs, so F12 finds none left and is cancelled too.
        EXPECT_EQ(d.calls.size(), 4u);
        EXPECT_EQ(state(w), before);
    }
}

TEST_F(FileCommands, PrintTakesTheObjectWindowsFontAndTellsFailures) {
    objectWindow()->editor()->setBytes("object");
    scriptWindow()->fontMenus().chooseFontSize(0);
    ScriptedDialog& d = dialogOf(scriptWindow());
    // With pdfPath set the print goes to a file, so no printer is needed and the file's existence
    // shows that it ran.
    d.pdfPath = file("print.pdf");
    d.replies = {DialogReply{true, {}, 0, 1}};
    scriptWindow()->editor()->setBytes("script text");
    press(scriptWindow(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(scriptWindow()->reported().isEmpty()) << scriptWindow()->reported().toStdString();
    EXPECT_TRUE(QFile::exists(file("print.pdf")));

    // A printer that cannot write its file: the failure is told in that window.
    ScriptedDialog& r = dialogOf(resultWindow());
    // The folder is missing, so the PDF cannot be created even by root. Only the presence of a
    // message is checked, not its words.
    r.pdfPath = file("no such folder/print.pdf");
    r.replies = {DialogReply{true, {}, 0, 1}};
    press(resultWindow(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(resultWindow()->reported().isEmpty());
}

TEST_F(FileCommands, ScriptFilterFollowsTheLanguageAndFilterIndexIsKeptPerWindow) {
    ScriptedDialog& d = dialogOf(scriptWindow());
    scriptWindow()->openFile(); // cancelled
    ASSERT_EQ(d.calls.size(), 1u);
    // The filter is a run of label and pattern pairs. Builtin begins with the bar that joins it to
    // the language's own pair, giving entries 1 for the language, 2 for all scripts and 3 for all
    // files.
    EXPECT_EQ(d.calls[0].filter, "GREPスクリプトファイル|*.grep" + Builtin);
    EXPECT_EQ(d.calls[0].filterIndex, 1);

    // Typing into the combo's field: no list position, the empty entry 0.
    activate(scriptWindow());
    scriptWindow()->languageBox()->setFocus();
    scriptWindow()->languageBox()->lineEdit()->selectAll();
    QTest::keyClicks(scriptWindow()->languageBox()->lineEdit(), "xyz");
    EXPECT_EQ(scriptWindow()->listIndex(), -1);
    d.replies = {accepted(file("script.txt"), 3)}; // the user picks "すべてのファイル"
    scriptWindow()->saveFileAs();
    // Without a list position there is no language to name, so the first entry has a general label
    // and the pattern *.
    EXPECT_EQ(d.calls[1].filter, "スクリプトファイル|*" + Builtin);
    EXPECT_EQ(scriptWindow()->listIndex(), -1); // no known extension: the selection stays
    scriptWindow()->openFile();
    // The entry picked in Save As is offered again by Open: both commands of a window share one
    // index.
    EXPECT_EQ(d.calls[2].filterIndex, 3);

    // Choosing a list item again gives the combo its position back.
    QTest::keyClick(scriptWindow()->languageBox(), Qt::Key_Down);
    // Which item the key lands on is left to the combo box, so the test compares with its current
    // index and text instead of a fixed number.
    EXPECT_EQ(scriptWindow()->listIndex(), scriptWindow()->languageBox()->currentIndex());
    EXPECT_NE(scriptWindow()->listIndex(), -1);
    scriptWindow()->openFile();
    EXPECT_TRUE(d.calls[3].filter.startsWith(scriptWindow()->languageBox()->currentText() +
                                             "スクリプトファイル|"))
        << d.calls[3].filter.toStdString();

    // The object window's dialog keeps its own index; the result window starts at 1.
    dialogOf(objectWindow()).replies = {accepted(file("o.csv"), 3)};
    objectWindow()->openFile();
    objectWindow()->saveFileAs();
    resultWindow()->saveFileAs();
    EXPECT_EQ(dialogOf(objectWindow()).calls[0].filter,
              QString::fromUtf8("テキストファイル|*.txt|HTMLファイル|*.htm;*.html|CSVファイル|*."
                                "csv|すべてのファイル|*.*|"));
    // A call records the index the dialog opened with, before the reply changes it: 1 here, and
    // the 3 picked in it only on the next call.
    EXPECT_EQ(dialogOf(objectWindow()).calls[0].filterIndex, 1);
    EXPECT_EQ(dialogOf(objectWindow()).calls[1].filterIndex, 3);
    EXPECT_EQ(dialogOf(resultWindow()).calls[0].filterIndex, 1);
    // The cancelled dialogs since the Save As have not moved the script window's index.
    EXPECT_EQ(d.filterIndex, 3);
}

TEST_F(FileCommands, LanguageDetectedAfterOpenAndSaveAs) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("macros.awk"));
    // The extension is looked for in the whole path and in either case. EDIT.SED gives 0,
    // macros.awk/notes.txt gives 2 through its folder, and x.sed.awk gives 0 because .sed wins
    // over .awk. plain.txt matches nothing and keeps the 2 it had. The files opened here do not
    // exist, so the language comes from the name and not from the content.
    struct Case {
        QString path;
        bool save;
        int before, after;
    } cases[] = {
        {file("EDIT.SED"), false, 1, 0},
        {file("x.sed.awk"), true, 1, 0},
        {file("macros.awk/notes.txt"), false, 0, 2},
        {file("plain.txt"), false, 2, 2},
        {file("list.grep"), true, -1, 1},
    };
    for (const Case& c : cases) {
        // Apart from plain.txt, each case starts from a language other than the expected one, so
        // detection that did nothing would fail.
        scriptWindow()->setListIndex(c.before);
        dialogOf(scriptWindow()).replies = {accepted(c.path)};
        c.save ? scriptWindow()->saveFileAs() : scriptWindow()->openFile();
        EXPECT_EQ(scriptWindow()->listIndex(), c.after) << c.path.toStdString();
        EXPECT_EQ(scriptWindow()->languageBox()->currentIndex(), c.after) << c.path.toStdString();
    }
    // Open and Save As in the other windows leave the language alone.
    scriptWindow()->setListIndex(1);
    dialogOf(objectWindow()).replies = {accepted(file("EDIT.SED"))};
    objectWindow()->openFile();
    EXPECT_EQ(scriptWindow()->listIndex(), 1);
}

TEST_F(FileCommands, OpenOfAMissingFileShowsThePlaceholderAndSaysSo) {
    dialogOf(objectWindow()).replies = {accepted(file("none.txt"))};
    objectWindow()->openFile();
    // The path is taken and Save enabled although nothing could be read; the text counts as empty
    // because the placeholder is no part of it.
    EXPECT_EQ(state(objectWindow()), (State{file("none.txt"), "", file("none.txt"), true}));
    EXPECT_EQ(placeholderOf(objectWindow()), "(Script language was not found)");
    EXPECT_EQ(objectWindow()->reported(), "ファイルが見つかりません: " + file("none.txt"));
}

// A placeholder is shown, never kept: Save writes nothing of it and a run sends none of it.
TEST_F(FileCommands, PlaceholderIsNeitherSavedNorRun) {
    writeBytes(file("empty.txt"), "");
    dialogOf(objectWindow()).replies = {accepted(file("empty.txt"))};
    objectWindow()->openFile();
    // A file that exists but is empty has a placeholder different from that of a missing one.
    EXPECT_EQ(placeholderOf(objectWindow()), "(no data)");
    // This script marks each line it receives, so a placeholder sent by mistake would come back as
    // ">(no data)". Empty input has no lines and gives an empty result.
    scriptWindow()->editor()->setBytes("s/^/>/");
    scriptWindow()->setListIndex(0);
    press(scriptWindow(), Qt::Key_F5);
    EXPECT_EQ(readBytes(progFile("Object.$$$")), "");
    EXPECT_EQ(textOf(resultWindow()), "");
    EXPECT_EQ(placeholderOf(resultWindow()), "(no data)");

    const QString result = file("result.txt");
    // The target has text beforehand, so the empty file below proves that the save did write, and
    // wrote nothing of the placeholder.
    writeBytes(result, "the user's result\n");
    dialogOf(resultWindow()).replies = {accepted(result)};
    resultWindow()->saveFileAs();
    EXPECT_EQ(readBytes(result), "");

    press(objectWindow(), Qt::Key_X); // the first key replaces the placeholder
    EXPECT_EQ(textOf(objectWindow()), "x");
}

TEST_F(FileCommands, FailedSaveKeepsStateAndTellsWhy) {
    // Folders that have gone, or a path that names a folder, fail also for root.
    const QString gone = file("gone/a.txt");
    ASSERT_TRUE(QDir(dir.path()).mkdir("gone"));
    writeBytes(gone, "old\n");
    dialogOf(scriptWindow()).replies = {accepted(gone)};
    scriptWindow()->openFile();
    // The folder goes only after the open, which leaves the window with Save enabled and a path
    // that can no longer be written.
    ASSERT_TRUE(QDir(file("gone")).removeRecursively());
    scriptWindow()->editor()->setBytes("new text");
    const State before = state(scriptWindow());
    press(scriptWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(state(scriptWindow()), before);
    EXPECT_EQ(scriptWindow()->reported(),
              "保存できませんでした: " + gone + " (ファイルまたはフォルダがありません)");

    // The test's folder is itself the chosen name, so the save fails because of what the path is
    // and not because of permissions.
    dialogOf(objectWindow()).replies = {accepted(dir.path())};
    objectWindow()->editor()->setBytes("x");
    const State objBefore = state(objectWindow());
    objectWindow()->saveFileAs();
    EXPECT_EQ(state(objectWindow()), objBefore);
    EXPECT_EQ(objectWindow()->reported(),
              "保存できませんでした: " + dir.path() + " (フォルダです)");
    EXPECT_EQ(scriptWindow()->reported(), // each window its own
              "保存できませんでした: " + gone + " (ファイルまたはフォルダがありません)");
}

// Read-only and unreadable files fail only for an ordinary user: run as root, the outer test
// lays out the files and runs the inner one again as "nobody".
const char* const DirVariable = "RUVEX_UI_UNPRIVILEGED_DIR";

// Holds the tests that need an ordinary user's rights. They work on files laid out beforehand by
// PermissionFaults, whose folder reaches them through DirVariable.
class AsNobody : public FileCommands {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once, so in a normal run neither the application is
        // started nor the test body entered.
        if (qEnvironmentVariableIsEmpty(DirVariable))
            GTEST_SKIP() << "runs as nobody, started by PermissionFaults.AsOrdinaryUser";
        FileCommands::SetUp();
    }
    // Names a file in the folder handed over by the outer process, whereas file() names one in
    // this test's own folder.
    QString fixture(const char* name) {
        return QDir(qEnvironmentVariable(DirVariable)).filePath(QString::fromLatin1(name));
    }
};

TEST_F(AsNobody, ReadOnlyFileAndUnreadableFile) {
    dialogOf(resultWindow()).replies = {accepted(fixture("readonly.txt"))};
    resultWindow()->editor()->setBytes("new");
    const State before = state(resultWindow());
    // The folder is open to everyone, so replacing the file by a rename would be possible; the
    // save must respect the file's own mode and fail.
    resultWindow()->saveFileAs();
    EXPECT_EQ(state(resultWindow()), before);
    EXPECT_EQ(resultWindow()->reported(), "保存できませんでした: " + fixture("readonly.txt") +
                                              " (アクセスが許可されていません)");
    EXPECT_EQ(readBytes(fixture("readonly.txt")), "old\n");

    dialogOf(objectWindow()).replies = {accepted(fixture("secret.txt"))};
    // Unlike a missing file, one that cannot be read leaves the window's text and path alone, so
    // "mine" has to survive.
    objectWindow()->editor()->setBytes("mine");
    const State objBefore = state(objectWindow());
    objectWindow()->openFile();
    EXPECT_EQ(state(objectWindow()), objBefore);
    EXPECT_EQ(objectWindow()->reported(),
              "開けませんでした: " + fixture("secret.txt") + " (アクセスが許可されていません)");
}

TEST(PermissionFaults, AsOrdinaryUser) {
    // The variable is set only in the inner process, so this keeps the test from starting itself
    // again.
    if (!qEnvironmentVariableIsEmpty(DirVariable))
        GTEST_SKIP();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to lay out files of several owners";
    // QTemporaryDir makes a folder that only its owner can enter, so it is opened to all before
    // the inner run, which could not reach the files otherwise.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QDir d(dir.path());
    // Nobody owns this file but has no write permission on it: with mode 0444, reading works and
    // saving fails.
    writeBytes(d.filePath("readonly.txt"), "old\n");
    ASSERT_EQ(::chown(QFile::encodeName(d.filePath("readonly.txt")).constData(), Nobody, Nobody),
              0);
    ::chmod(QFile::encodeName(d.filePath("readonly.txt")).constData(), 0444);
    // This one stays root's with mode 0600, so the inner run cannot even read it.
    writeBytes(d.filePath("secret.txt"), "secret\n");
    ::chmod(QFile::encodeName(d.filePath("secret.txt")).constData(), 0600);

    // The filter picks only the AsNobody tests, and the 1 passed to innerPassed is their number;
    // it has to grow with each test added there.
    const InnerRun inner = runSelfAsNobodyIn("AsNobody.*", DirVariable, dir.path());
    EXPECT_TRUE(innerPassed(inner, 1)) << inner.output;
}

} // namespace
