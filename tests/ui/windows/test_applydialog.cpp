// 実行 > ファイルに適用 through the real windows: the preview writes nothing, the run writes each
// file as --apply does, a failing file is listed with why, and the dialog says what it did.
#include "support/testutil.h"
#include "ui/editor/textarea.h"
#include "ui/uitest.h"
#include "ui/views/diffview.h"
#include "ui/windows/applydialog.h"
#include "ui/windows/steptabs.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// Runs an awk program over a small folder tree through the dialog, on real files and with the real
// tools. The fixture lays out the files, gives the script window its program and language, and
// only then opens the dialog on the folder; the tests choose where output goes, start a preview or
// a run, and wait for its signal before they look at the disk. One file is made to fail each time,
// so success and failure are seen side by side. Tests that need another script or chain open a
// dialog of their own after changing the window.
class ApplyFiles : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        start();
        QDir().mkpath(file("logs/old"));
        // The CR belongs to awk's record, so it must come out again unchanged before the line
        // feed.
        writeBytes(file("logs/a.txt"), "a cat sat on the mat\r\n");
        writeBytes(file("logs/b.txt"), "no\n");
        writeBytes(file("logs/old/c.txt"), "cat FAIL\n");
        writeBytes(file("logs/skip.csv"), "cat\n");
        // The exit in the first rule keeps the second from running: c.txt gives a message and
        // status 2 but no output, while the other files go through gsub.
        scriptWindow()->editor()->setBytes(
            "/FAIL/ { print \"failed here\" > \"/dev/stderr\"; exit 2 } { gsub(/cat/, \"dog\"); "
            "print }\n");
        scriptWindow()->setListIndex(2); // GAWK
        item(scriptWindow(), "applyFilesAction")->trigger();
        dialog = scriptWindow()->findChild<ApplyDialog*>();
        ASSERT_NE(dialog, nullptr);
        // With true the subfolders are searched too, which brings in old/c.txt; the pattern leaves
        // out skip.csv.
        dialog->setFolder(file("logs"), "*.txt", true);
    }
    ApplyDialog* dialog = nullptr;
};

TEST_F(ApplyFiles, PreviewWritesNothingThenInPlaceWithASuffix) {
    EXPECT_EQ(dialog->files(),
              (QStringList{file("logs/a.txt"), file("logs/b.txt"), file("logs/old/c.txt")}));
    QSignalSpy previewed(dialog, &ApplyDialog::previewShown);
    dialog->preview();
    // wait() sees only a signal sent while it waits, so the preview has to finish from the event
    // loop and not inside preview().
    ASSERT_TRUE(previewed.wait(30000));
    EXPECT_EQ(dialog->previewArea()->bytes(), "a dog sat on the mat\r\n");
    // The diff's label is polled because it may be filled in after previewShown.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return dialog->previewDiff()->label()->text() == "変更 1・追加 0・削除 0 行";
    })) << dialog->previewDiff()->label()->text().toStdString();
    EXPECT_EQ(readBytes(file("logs/a.txt")), "a cat sat on the mat\r\n")
        << "a preview writes nothing";
    EXPECT_FALSE(QFile::exists(file("logs/a.txt.orig")));

    dialog->setInPlace(".orig");
    QSignalSpy applied(dialog, &ApplyDialog::applied);
    dialog->apply();
    ASSERT_TRUE(applied.wait(30000));
    // Two files succeed, but c.txt alone is enough to make the whole run ApplySomeFailed.
    EXPECT_EQ(applied.first().first().toInt(), ApplySomeFailed);
    EXPECT_EQ(readBytes(file("logs/a.txt")), "a dog sat on the mat\r\n");
    EXPECT_EQ(readBytes(file("logs/a.txt.orig")), "a cat sat on the mat\r\n");
    EXPECT_EQ(readBytes(file("logs/old/c.txt")), "cat FAIL\n") << "a failing file stays";
    EXPECT_FALSE(QFile::exists(file("logs/old/c.txt.orig")));
    EXPECT_EQ(readBytes(file("logs/skip.csv")), "cat\n");
    EXPECT_EQ(dialog->failures(), QStringList{"old/c.txt: failed here"});
    EXPECT_EQ(dialog->summary(), "適用しました: 成功 2・失敗 1 (全 3 個)");
}

TEST_F(ApplyFiles, IntoAFolderKeepsTheFilesAndTellsWhatIsMissing) {
    // An empty folder name is refused inside apply() itself, so the summary can be read without
    // waiting.
    dialog->setOutputFolder(QString());
    dialog->apply();
    EXPECT_EQ(dialog->summary(), "書き出すフォルダを指定してください");
    dialog->setOutputFolder(file("out"));
    QSignalSpy applied(dialog, &ApplyDialog::applied);
    dialog->apply();
    ASSERT_TRUE(applied.wait(30000));
    EXPECT_EQ(readBytes(file("out/a.txt")), "a dog sat on the mat\r\n");
    EXPECT_EQ(readBytes(file("out/b.txt")), "no\n");
    EXPECT_FALSE(QFile::exists(file("out/old/c.txt")));
    EXPECT_EQ(readBytes(file("logs/a.txt")), "a cat sat on the mat\r\n");

    // A folder that does not exist yields an empty list, told in the summary like a pattern that
    // matches nothing.
    dialog->setFolder(file("none"), "*.txt", false);
    dialog->apply();
    EXPECT_EQ(dialog->summary(), "適用するファイルがありません");
}

// A failing file is listed with its tool's message, which names the script window's file (or
// "スクリプト") and the file in place of the work files.
TEST_F(ApplyFiles, AFailingToolsMessageNamesTheScriptAndTheFile) {
    dialog->close();
    // The message names the work files on purpose: Script.$$$ must come back as check.awk and
    // Object.$$$ as old/c.txt.
    writeBytes(file("check.awk"),
               "/FAIL/ { print \"no Script.$$$ for Object.$$$\" > \"/dev/stderr\"; exit 2 }\n");
    dialogOf(scriptWindow()).replies = {accepted(file("check.awk"))};
    scriptWindow()->openFile();
    ASSERT_EQ(scriptWindow()->listIndex(), 2);
    item(scriptWindow(), "applyFilesAction")->trigger();
    const QList<ApplyDialog*> dialogs = scriptWindow()->findChildren<ApplyDialog*>();
    // The closed dialog may still be a child of the window, so the newest is taken and checked to
    // be another one.
    ApplyDialog* named = dialogs.last();
    ASSERT_NE(named, dialog);
    named->setFolder(file("logs"), "*.txt", true);
    named->setOutputFolder(file("out"));
    QSignalSpy applied(named, &ApplyDialog::applied);
    named->apply();
    ASSERT_TRUE(applied.wait(30000));
    EXPECT_EQ(named->failures(), QStringList{"old/c.txt: no check.awk for old/c.txt"});
}

} // namespace

namespace {

// The script window's chain runs over each file as one pipeline, every step in its language.
TEST_F(ApplyFiles, AChainOfStepsRunsOverEachFile) {
    // Deleted rather than closed, so that findChild below can only find the new dialog.
    delete dialog;
    // The new step becomes the current one, so the language and text set next are its own. The
    // line goes from cat to dog in GAWK, then from dog to cow in sed.
    scriptWindow()->steps()->addStep();
    scriptWindow()->setListIndex(0); // SED
    scriptWindow()->editor()->setBytes("s/dog/cow/\n");
    item(scriptWindow(), "applyFilesAction")->trigger();
    dialog = scriptWindow()->findChild<ApplyDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->setFolder(file("logs"), "*.txt", true);
    QSignalSpy previewed(dialog, &ApplyDialog::previewShown);
    dialog->preview();
    ASSERT_TRUE(previewed.wait(30000));
    EXPECT_EQ(dialog->previewArea()->bytes(), "a cow sat on the mat\r\n");
}

} // namespace
