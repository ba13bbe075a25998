// A file that another program changes, replaces or deletes while a window shows it: the window
// says so in a bar over its text (再読み込み / 上書き保存 / 無視), and Save does not write over
// the other program's change without a word.
#include "core/recovery.h"
#include "support/testutil.h"
#include "ui/uitest.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QToolBar>
#include <sys/stat.h>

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
        typeAtEnd(w, "mine\n"); // the user's edit, unsaved
    }
    QToolBar* bar() const { return w->findChild<QToolBar*>("diskBar"); }
    QString told() const { return w->findChild<QLabel*>("diskLabel")->text(); }
    bool barShown() const { return !bar()->isHidden(); }
    // The user's edit at the end of the text.
    static void typeAtEnd(PanelWindow* window, const char* typed) {
        TextArea* area = window->editor();
        area->replaceRange(area->byteLength(), area->byteLength(), typed);
    }
    void choose(const char* action) { w->findChild<QAction*>(action)->trigger(); }
    // Another program appends to the file, its size and time both changing.
    void appendElsewhere() {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("theirs\n");
    }

    // Another program writes new bytes of the same size and puts the modification time back, as
    // `cp -p`, `rsync -t` or `tar` do: only the change time tells.
    void rewriteKeepingTime(const QByteArray& bytes) {
        const QString ref = file("ref");
        ASSERT_EQ(QProcess::execute("cp", {"-p", path, ref}), 0);
        // The system's clock for file times moves in ticks: wait for the next one.
        const auto changed = [](const QString& name) {
            struct stat st {};
            ::stat(QFile::encodeName(name).constData(), &st);
            return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
        };
        const auto before = changed(path);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                writeBytes(file("probe"), "x");
                return changed(file("probe")) > before;
            },
            5000));
        writeBytes(path, bytes);
        ASSERT_EQ(QProcess::execute("touch", {"-r", ref, path}), 0);
        const FileStamp now = fileStampOf(path), old = fileStampOf(ref);
        ASSERT_EQ(now.size, old.size);
        ASSERT_EQ(now.modifiedNs, old.modifiedNs);
    }
    QStringList replacedTexts() const {
        return QDir(progFile("recovery")).entryList({"object.replaced.*.rcv"}, QDir::Files);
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
    typeAtEnd(w, "more\n");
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

// Same size and the modification time put back: Save still sees the change. Once the user keeps
// the text over it (無視), Save writes, and what the other program wrote is kept as a replaced
// text, the status bar naming it; so is it when the bar's 上書き保存 writes over it.
TEST_F(DiskChanges, AChangeThatKeepsSizeAndTimeIsSeenAndKeptWhenWrittenOver) {
    for (const char* choice : {"diskIgnoreAction", "diskOverwriteAction"}) {
        SCOPED_TRACE(choice);
        w->saveFile();
        ASSERT_EQ(readBytes(path), "one\nmine\n");
        rewriteKeepingTime("ONE\nMINE\n");
        w->document()->checkDisk();
        ASSERT_TRUE(barShown());
        typeAtEnd(w, "more\n");
        w->saveFile();
        EXPECT_EQ(readBytes(path), "ONE\nMINE\n") << "not written over without a word";
        EXPECT_TRUE(w->reported().startsWith("in.txt は他のプログラムによって変更されています"));

        const QStringList before = replacedTexts();
        choose(choice);
        if (std::string(choice) == "diskIgnoreAction") {
            EXPECT_EQ(readBytes(path), "ONE\nMINE\n");
            EXPECT_EQ(w->reported(), "") << "the choice asked for is made";
            w->saveFile();
        }
        EXPECT_EQ(readBytes(path), "one\nmine\nmore\n");
        EXPECT_FALSE(barShown());
        const QStringList after = replacedTexts();
        ASSERT_EQ(after.size(), before.size() + 1);
        const QString kept = progFile("recovery/" + after.last());
        const std::optional<KeptText> theirs = keptTextRead(kept);
        ASSERT_TRUE(theirs);
        EXPECT_EQ(theirs->text, "ONE\nMINE\n");
        EXPECT_EQ(theirs->path, path);
        EXPECT_EQ(w->reported(),
                  "他のプログラムが書いた in.txt の内容を保管しました (次回の起動で 元に戻す "
                  "(Ctrl+Z) で表示できます): " +
                      kept);
        // Saved again, nothing of theirs is written over: nothing more kept.
        typeAtEnd(w, "again\n");
        w->saveFile();
        EXPECT_EQ(replacedTexts().size(), after.size());
        EXPECT_EQ(w->reported(), "");
        w->editor()->setBytes("one\nmine\n");
    }
}

// Another program wrote the very text the window holds: a Save over it keeps no copy.
TEST_F(DiskChanges, ASaveOverTheSameTextKeepsNoCopy) {
    w->saveFile();
    typeAtEnd(w, "more\n");
    w->saveFile();
    rewriteKeepingTime("one\nmine\nmore\n"); // the same bytes again
    w->document()->checkDisk();
    ASSERT_TRUE(barShown());
    choose("diskOverwriteAction");
    EXPECT_EQ(readBytes(path), "one\nmine\nmore\n");
    EXPECT_TRUE(replacedTexts().isEmpty());
    EXPECT_EQ(w->reported(), "");
}

// A reload of a file that a pipe took the place of would wait for a writer, or show nothing:
// it is refused, the text stays, and so does the choice.
TEST_F(DiskChanges, AReloadOfWhatIsNoLongerAFileIsRefused) {
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    w->document()->checkDisk();
    ASSERT_TRUE(barShown());
    choose("diskReloadAction");
    EXPECT_EQ(textOf(w), "one\nmine\n");
    EXPECT_NE(placeholderOf(w), NotFoundText);
    EXPECT_EQ(w->path(), path);
    EXPECT_TRUE(w->differs());
    EXPECT_EQ(w->reported(),
              "通常のファイルではありません (フォルダ、デバイスまたはパイプ): " + path);
    EXPECT_TRUE(barShown());
}

} // namespace
