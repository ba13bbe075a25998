// A file that another program changes, replaces or deletes while a window shows it: the window
// says so in a bar over its text (再読み込み / 上書き保存 / 無視), and Save does not write over
// the other program's change without a word.
#include "support/testutil.h"
#include "ui/uitest.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class DiskChanges : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        start();
        path = file("in.txt");
        writeBytes(path, "one\n");
        w = objectWindow();
        w->openPath(path);
        ASSERT_EQ(w->path(), path);
        w->editor()->append(QStringLiteral("mine\n")); // the user's edit, unsaved
    }
    QToolBar* bar() const { return w->findChild<QToolBar*>("diskBar"); }
    QString told() const { return w->findChild<QLabel*>("diskLabel")->text(); }
    bool barShown() const { return !bar()->isHidden(); }
    void choose(const char* action) { w->findChild<QAction*>(action)->trigger(); }
    // Another program appends to the file, its size and time both changing.
    void appendElsewhere() {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("theirs\n");
    }

    QString path;
    PanelWindow* w = nullptr;
};

TEST_F(DiskChanges, SaveDoesNotWriteOverAnotherProgramsChange) {
    EXPECT_FALSE(barShown());
    w->saveFile();
    EXPECT_FALSE(barShown()) << "the window's own Save is no change of another program";
    EXPECT_EQ(readBytes(path), "one\nmine\n");

    appendElsewhere();
    ASSERT_TRUE(QTest::qWaitFor([&] { return barShown(); }, 5000));
    EXPECT_EQ(told(), "in.txt は他のプログラムによって変更されました");
    w->editor()->append(QStringLiteral("more\n"));
    w->saveFile();
    EXPECT_EQ(readBytes(path), "one\nmine\ntheirs\n") << "their append survives a Save";
    EXPECT_TRUE(w->reported().startsWith("in.txt は他のプログラムによって変更されています"));
    EXPECT_TRUE(w->differs());

    choose("diskOverwriteAction");
    EXPECT_EQ(readBytes(path), "one\nmine\nmore\n");
    EXPECT_FALSE(barShown());
    EXPECT_FALSE(w->differs());
}

TEST_F(DiskChanges, ReloadIsUndoableAndIgnoreKeepsTheText) {
    appendElsewhere();
    w->document()->checkDisk(); // as the window's activation does
    ASSERT_TRUE(barShown());
    choose("diskReloadAction");
    EXPECT_EQ(textOf(w), "one\ntheirs\n");
    EXPECT_FALSE(barShown());
    QTest::keyClick(w->editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(w), "one\nmine\n") << "Undo brings the text before the reload back";

    appendElsewhere();
    w->document()->checkDisk();
    ASSERT_TRUE(barShown());
    choose("diskIgnoreAction");
    EXPECT_FALSE(barShown());
    w->saveFile(); // seen and ignored: Save writes
    EXPECT_EQ(readBytes(path), "one\nmine\n");
}

TEST_F(DiskChanges, AReplacedOrDeletedFileIsTold) {
    // Replaced by a rename, with the same size: another file has the name now.
    writeBytes(file("new.txt"), "ONE\n");
    ASSERT_EQ(::rename(file("new.txt").toLocal8Bit().constData(), path.toLocal8Bit().constData()),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return barShown(); }, 5000));
    EXPECT_EQ(told(), "in.txt は他のプログラムによって変更されました");
    w->saveFile();
    EXPECT_EQ(readBytes(path), "ONE\n");
    choose("diskIgnoreAction");

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return barShown(); }, 5000));
    EXPECT_EQ(told(), "in.txt は他のプログラムによって削除されました");
    // Nothing of theirs to write over: Save puts the text back.
    w->saveFile();
    EXPECT_EQ(readBytes(path), "one\nmine\n");
}

} // namespace
