// New, Open, Save, Save As, the "参照" and "保存" buttons and the dialog objects' state, driven
// through the windows' own actions, shortcuts and buttons.
#include "core/textfile.h"
#include "support/testutil.h"
#include "uitest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// Labels and patterns alternate between the bars. Appended to a language's own pair, which has
// index 1, this gives the script patterns index 2 and すべてのファイル index 3, the index the filter test
// below picks.
const QString Builtin = "|すべてのスクリプトファイル|*.sed;*.grep;*.awk|すべてのファイル|*.*|";

class FileCommands : public AppFixture {
protected:
    // The base must run first: it makes the program folder that start() hands to the application.
    void SetUp() override {
        AppFixture::SetUp();
        start();
    }
};

TEST_F(FileCommands, OpenSaveAsSaveAndNewInEachWindow) {
    // The casts give the braced list a single element type; three different window pointers would
    // not deduce.
    for (PanelWindow* w : {static_cast<PanelWindow*>(main()), static_cast<PanelWindow*>(obj()),
                           static_cast<PanelWindow*>(res())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QString in = file(w->objectName() + "-in.txt");
        const QString out = file(w->objectName() + "-out.txt");
        writeBytes(in, "first\nsecond\n");
        ScriptedDialog& d = dialogOf(w);

        // Replies are taken from the front, one for each dialog shown, so they must be queued
        // before the key press. With an empty queue a dialog is cancelled but still recorded, so
        // the call counts below reveal an unwanted dialog.
        d.replies = {Accept(in)};
        press(w, Qt::Key_O, Qt::ControlModifier);
        // The window holds CR LF line ends and drops the file's final one. Saving puts a final LF
        // back, so "changed" becomes "changed\n" on disk.
        EXPECT_EQ(state(w), (State{in, "first\r\nsecond", in, true}));

        w->text1()->setWindowText("changed");
        press(w, Qt::Key_S, Qt::ControlModifier); // no dialog
        EXPECT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(readBytes(in), "changed\n");

        d.replies = {Accept(out)};
        press(w, Qt::Key_F12);
        EXPECT_EQ(d.calls.back().kind, DialogKind::Save);
        // After Save As the window belongs to the new file: both the path and the path box move
        // from in to out.
        EXPECT_EQ(state(w), (State{out, "changed", out, true}));
        EXPECT_EQ(readBytes(out), "changed\n");

        press(w, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(state(w), (State{"", "", "", false}));
        // Ctrl+S does nothing while Save is disabled.
        const size_t calls = d.calls.size();
        press(w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(d.calls.size(), calls);
        EXPECT_EQ(state(w), (State{"", "", "", false}));
    }
    // The loop also opened and saved in the script window, so this shows that those commands leave
    // the shared path empty.
    EXPECT_EQ(common.ScriptPath, "");
}

TEST_F(FileCommands, SaveButtonSavesOrAsksForAName) {
    struct Case {
        PanelWindow* window;
        QPushButton* saveButton;
    } cases[] = {
        {main(), main()->command3()}, {obj(), obj()->command2()}, {res(), res()->command2()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        ScriptedDialog& d = dialogOf(c.window);
        // No file has been opened, so Save is still disabled despite the text, and the first click
        // has to ask for a name.
        c.window->text1()->setWindowText("text");
        const QString name = file(c.window->objectName() + ".txt");
        d.replies = {Accept(name)};
        QTest::mouseClick(c.saveButton, Qt::LeftButton); // Save disabled: Save As
        ASSERT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(d.calls[0].kind, DialogKind::Save);
        EXPECT_TRUE(c.window->saveEnabled());
        c.window->text1()->setWindowText("more");
        QTest::mouseClick(c.saveButton, Qt::LeftButton); // Save enabled: no dialog
        EXPECT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(readBytes(name), "more\n");
    }
}

// No replies are queued, so all three dialogs are cancelled; their kind is still recorded. The
// result window's button asks for a name to save under, while the other two open. Using at() makes
// a missing dialog a test failure instead of a read past the end.
TEST_F(FileCommands, BrowseButtons) {
    QTest::mouseClick(main()->command2(), Qt::LeftButton);
    QTest::mouseClick(obj()->command1(), Qt::LeftButton);
    QTest::mouseClick(res()->command1(), Qt::LeftButton);
    EXPECT_EQ(dialogOf(main()).calls.at(0).kind, DialogKind::Open);
    EXPECT_EQ(dialogOf(obj()).calls.at(0).kind, DialogKind::Open);
    EXPECT_EQ(dialogOf(res()).calls.at(0).kind, DialogKind::Save);
}

TEST_F(FileCommands, CancelledDialogChangesNothing) {
    for (PanelWindow* w : {static_cast<PanelWindow*>(main()), static_cast<PanelWindow*>(obj()),
                           static_cast<PanelWindow*>(res())}) {
        // A real file is opened first so that the state to be kept is not just the empty one.
        writeBytes(file("a.txt"), "a\n");
        dialogOf(w).replies = {Accept(file("a.txt"))};
        w->FileOpen();
        const State before = state(w);
        // The language belongs to the script window, so it is compared there whichever window runs
        // the commands.
        const int lang = main()->listIndex();
        // FileOpen takes the cancel and FileSaveAs the empty name. The second dialog returns OK,
        // so the command itself has to treat an empty name as no choice.
        dialogOf(w).replies = {Cancel(), Accept("")}; // a cancel, then an empty name
        w->FileOpen();
        w->FileSaveAs();
        EXPECT_EQ(state(w), before);
        EXPECT_EQ(main()->listIndex(), lang);
    }
}

TEST_F(FileCommands, CancelAfterAPrintIsAFailureAndChangesNothing) {
    for (PanelWindow* w : {static_cast<PanelWindow*>(main()), static_cast<PanelWindow*>(obj()),
                           static_cast<PanelWindow*>(res())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->text1()->setWindowText("keep");
        ScriptedDialog& d = dialogOf(w);
        d.replies = {Cancel()};
        press(w, Qt::Key_P, Qt::ControlModifier);
        ASSERT_EQ(d.calls.size(), 1u);
        EXPECT_EQ(d.calls[0].kind, DialogKind::Print);
        // Printing sets this flag on the window's dialog object and it stays set, which turns a
        // later cancel of Open into DialogOutcome::Error. The commands must take that outcome as
        // quietly as a plain cancel.
        EXPECT_TRUE(d.CancelError);
        EXPECT_TRUE(w->reported().isEmpty()) << w->reported().toStdString();

        const State before = state(w);
        d.replies = {Cancel(), Cancel()};
        EXPECT_EQ(d.ShowOpen(w), DialogOutcome::Error);
        press(w, Qt::Key_O, Qt::ControlModifier);
        press(w, Qt::Key_F12);
        // One print, the direct ShowOpen, Ctrl+O and F12 make four. The two queued cancels serve
        // ShowOpen and Ctrl+O; F12 finds the queue empty and is cancelled as well.
        EXPECT_EQ(d.calls.size(), 4u);
        EXPECT_EQ(state(w), before);
    }
}

TEST_F(FileCommands, PrintTakesTheObjectWindowsFontAndTellsFailures) {
    obj()->text1()->setWindowText("object");
    main()->fontMenus().Fontz_click(0);
    ScriptedDialog& d = dialogOf(main());
    // Set before the first print, because the scripted dialog creates its printer once and keeps
    // the output name it had then.
    d.pdfPath = file("print.pdf");
    // For a print only the accept flag and the copies are used; the dialog sets the page range to
    // page 1 itself.
    d.replies = {DialogReply{true, {}, 0, 1}};
    main()->text1()->setWindowText("script text");
    press(main(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(main()->reported().isEmpty()) << main()->reported().toStdString();
    EXPECT_TRUE(QFile::exists(file("print.pdf")));

    // A printer that cannot write its file: the failure is told in that window.
    ScriptedDialog& r = dialogOf(res());
    r.pdfPath = file("no such folder/print.pdf");
    r.replies = {DialogReply{true, {}, 0, 1}};
    press(res(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(res()->reported().isEmpty());
}

TEST_F(FileCommands, ScriptFilterFollowsTheLanguageAndFilterIndexIsKeptPerWindow) {
    ScriptedDialog& d = dialogOf(main());
    main()->FileOpen(); // cancelled
    ASSERT_EQ(d.calls.size(), 1u);
    EXPECT_EQ(d.calls[0].filter, "GREPスクリプトファイル|*.grep" + Builtin);
    EXPECT_EQ(d.calls[0].filterIndex, 1);

    // Typing into the combo's field: no list position, the empty entry 0.
    activate(main());
    main()->combo1()->setFocus();
    // With everything selected, the typed keys replace the language name instead of being added to
    // it.
    main()->combo1()->lineEdit()->selectAll();
    QTest::keyClicks(main()->combo1()->lineEdit(), "xyz");
    EXPECT_EQ(main()->listIndex(), -1);
    d.replies = {Accept(file("script.txt"), 3)}; // the user picks "すべてのファイル"
    main()->FileSaveAs();
    EXPECT_EQ(d.calls[1].filter, "スクリプトファイル|*" + Builtin);
    EXPECT_EQ(main()->listIndex(), -1); // no known extension: the selection stays
    main()->FileOpen();
    // The index picked in Save As is offered again in Open, since both commands use the window's
    // one dialog object.
    EXPECT_EQ(d.calls[2].filterIndex, 3);

    // Choosing a list item again gives the combo its position back.
    QTest::keyClick(main()->combo1(), Qt::Key_Down);
    EXPECT_EQ(main()->listIndex(), main()->combo1()->currentIndex());
    EXPECT_NE(main()->listIndex(), -1);
    main()->FileOpen();
    EXPECT_TRUE(
        d.calls[3].filter.startsWith(main()->combo1()->currentText() + "スクリプトファイル|"))
        << d.calls[3].filter.toStdString();

    // The object window's dialog keeps its own index; the result window starts at 1.
    dialogOf(obj()).replies = {Accept(file("o.csv"), 3)};
    obj()->FileOpen();
    obj()->FileSaveAs();
    res()->FileSaveAs();
    EXPECT_EQ(dialogOf(obj()).calls[0].filter,
              QString::fromUtf8("テキストファイル|*.txt|HTMLファイル|*.htm;*.html|CSVファイル|*."
                                "csv|すべてのファイル|*.*|"));
    // The call is recorded before the reply is applied, so the first one shows the starting index
    // 1 and the picked 3 appears from the second call on.
    EXPECT_EQ(dialogOf(obj()).calls[0].filterIndex, 1);
    EXPECT_EQ(dialogOf(obj()).calls[1].filterIndex, 3);
    EXPECT_EQ(dialogOf(res()).calls[0].filterIndex, 1);
    EXPECT_EQ(d.FilterIndex, 3);
}

TEST_F(FileCommands, LanguageDetectedAfterOpenAndSaveAs) {
    // A folder whose name holds a script extension, to show that the whole path is searched and
    // not just the file name.
    ASSERT_TRUE(QDir(dir.path()).mkdir("macros.awk"));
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
    // Case is ignored (EDIT.SED gives 0), and .sed wins over .awk in x.sed.awk although it is not
    // the last extension. The folder macros.awk gives 2 for notes.txt, while plain.txt matches
    // nothing and keeps 2. The files opened here do not exist, which does not stop the detection.
    for (const Case& c : cases) {
        main()->setListIndex(c.before);
        dialogOf(main()).replies = {Accept(c.path)};
        c.save ? main()->FileSaveAs() : main()->FileOpen();
        EXPECT_EQ(main()->listIndex(), c.after) << c.path.toStdString();
        EXPECT_EQ(main()->combo1()->currentIndex(), c.after) << c.path.toStdString();
    }
    // Open and Save As in the other windows leave the language alone.
    main()->setListIndex(1);
    dialogOf(obj()).replies = {Accept(file("EDIT.SED"))};
    obj()->FileOpen();
    EXPECT_EQ(main()->listIndex(), 1);
}

TEST_F(FileCommands, OpenOfAMissingFileShowsWhatTheReaderGives) {
    dialogOf(obj()).replies = {Accept(file("none.txt"))};
    obj()->FileOpen();
    // A missing file is no failure here: the window takes the path, enables Save and shows the
    // reader's fixed text.
    EXPECT_EQ(state(obj()),
              (State{file("none.txt"), "(Script language was not found)", file("none.txt"), true}));
}

TEST_F(FileCommands, FailedSaveKeepsStateAndTellsWhy) {
    // Folders that have gone, or a path that names a folder, fail also for root.
    const QString gone = file("gone/a.txt");
    ASSERT_TRUE(QDir(dir.path()).mkdir("gone"));
    writeBytes(gone, "old\n");
    dialogOf(main()).replies = {Accept(gone)};
    main()->FileOpen();
    // The folder goes only after the file was opened, so the window still holds a path and Ctrl+S
    // tries to write there without a dialog.
    ASSERT_TRUE(QDir(file("gone")).removeRecursively());
    main()->text1()->setWindowText("new text");
    // Taken after the edit, so the comparison also proves that the unsaved text survives the
    // failure.
    const State before = state(main());
    press(main(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(state(main()), before);
    EXPECT_TRUE(main()->reported().startsWith("保存できませんでした"))
        << main()->reported().toStdString();

    dialogOf(obj()).replies = {Accept(dir.path())};
    obj()->text1()->setWindowText("x");
    const State objBefore = state(obj());
    obj()->FileSaveAs();
    EXPECT_EQ(state(obj()), objBefore);
    EXPECT_FALSE(obj()->reported().isEmpty());
    EXPECT_TRUE(main()->reported().startsWith("保存できませんでした")); // each window its own
}

// Read-only and unreadable files fail only for an ordinary user: run as root, the outer test
// lays out the files and runs the inner one again as "nobody".
const char* const DirVariable = "RUVEX_UI_UNPRIVILEGED_DIR";

class AsOrdinaryUser : public FileCommands {
protected:
    void SetUp() override {
        // Without the variable there are no prepared files. Skipping before the base SetUp also
        // avoids starting an application.
        if (qEnvironmentVariableIsEmpty(DirVariable))
            GTEST_SKIP() << "runs as nobody, started by PermissionFaults.AsOrdinaryUser";
        FileCommands::SetUp();
    }
    // Names a file in the outer test's folder, not in this fixture's own temporary folder.
    QString fixture(const char* name) {
        return QDir(qEnvironmentVariable(DirVariable)).filePath(QString::fromLatin1(name));
    }
};

TEST_F(AsOrdinaryUser, ReadOnlyFileAndUnreadableFile) {
    dialogOf(res()).replies = {Accept(fixture("readonly.txt"))};
    res()->text1()->setWindowText("new");
    const State before = state(res());
    res()->FileSaveAs();
    EXPECT_EQ(state(res()), before);
    EXPECT_TRUE(res()->reported().startsWith("保存できませんでした"))
        << res()->reported().toStdString();
    // The file belongs to nobody but has mode 0444, so it can be read back while writing to it
    // fails.
    EXPECT_EQ(readBytes(fixture("readonly.txt")), "old\n");

    dialogOf(obj()).replies = {Accept(fixture("secret.txt"))};
    obj()->text1()->setWindowText("mine");
    const State objBefore = state(obj());
    obj()->FileOpen();
    // Unlike a missing file, one that exists but cannot be read leaves the window as it was.
    EXPECT_EQ(state(obj()), objBefore);
    EXPECT_TRUE(obj()->reported().startsWith("開けませんでした"))
        << obj()->reported().toStdString();
}

TEST(PermissionFaults, AsOrdinaryUser) {
    // The variable marks the inner run, which must not start another one.
    if (!qEnvironmentVariableIsEmpty(DirVariable))
        GTEST_SKIP();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to lay out files of several owners";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    // QTemporaryDir opens its folder to the owner alone, hence the 0777 above: nobody has to enter
    // it and also uses it for temporary files.
    const QDir d(dir.path());
    writeBytes(d.filePath("readonly.txt"), "old\n");
    ASSERT_EQ(::chown(QFile::encodeName(d.filePath("readonly.txt")).constData(), Nobody, Nobody),
              0);
    ::chmod(QFile::encodeName(d.filePath("readonly.txt")).constData(), 0444);
    // Stays owned by root, so mode 0600 shuts nobody out.
    writeBytes(d.filePath("secret.txt"), "secret\n");
    ::chmod(QFile::encodeName(d.filePath("secret.txt")).constData(), 0600);

    const InnerRun inner = RunSelfAsNobodyIn("AsOrdinaryUser.*", DirVariable, dir.path());
    // A skipped inner test also exits with 0, so the count of passed tests is checked too. Raise
    // the 1 when AsOrdinaryUser gains a test.
    EXPECT_TRUE(InnerPassed(inner, 1)) << inner.output;
}

} // namespace
