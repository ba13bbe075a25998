/*
 * Drives the script library's menu from end to end: each test lays out files, starts the program,
 * works the menu through its named actions and text fields, then compares the bytes on disk and,
 * mostly, the message the script window reports. An entry is a file in the library folder, with an
 * optional sibling folder named after it plus ".cases". The helpers rebuild the menu before they
 * look, since it mirrors the folder. Files, settings and scriptArg that startup depends on must be
 * in place before start().
 */
#include "ui/messages.h"
#include "ui/uitest.h"
#include "ui/windows/librarymenu.h"

#include <QMenu>
#include <QToolBar>

namespace ruvex {
namespace {

using namespace ruvex::test;

// N counts the literal's closing zero, so N - 1 is the text's real length. Passing the length
// keeps an embedded NUL; the constructor without one would stop there and cut Awkward to 5 of its
// 14 bytes.
template <std::size_t N> QByteArray bytesOf(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}
// The octal escape ends at the "a", which is no octal digit, so this is a NUL followed by a
// letter. Any text-mode conversion or C-string handling on the way to disk would change these
// bytes.
const QByteArray Awkward = bytesOf("a1\r\nx\0a\r\nend a");

class Library : public AppFixture {
protected:
    // Looked up on each call instead of being stored, so it stays right after restart() has
    // replaced the windows.
    LibraryMenu* library() const { return scriptWindow()->library(); }
    QString lib(const QString& name) const { return QDir(progFile("library")).filePath(name); }
    // The menu's items as it shows them when opened.
    QStringList entries() const {
        // Without the rebuild, files written or removed since the last one would not show. The
        // texts keep the menu's order, so comparing the list checks the sorting too.
        library()->rebuild();
        QStringList texts;
        for (const QAction* a : library()->menu()->actions())
            if (a->objectName() == "libraryEntry")
                texts << a->text();
        return texts;
    }
    // Finds an action by its object name and the file name in its data, as several entries share
    // one object name. The search is recursive, so it reaches actions in submenus. Gives nullptr
    // if nothing matches, and the tests trigger the result directly, so the entry has to exist.
    QAction* entry(const char* objectName, const QString& fileName) const {
        library()->rebuild();
        for (QAction* a : library()->menu()->findChildren<QAction*>(objectName))
            if (QFileInfo(a->data().toString()).fileName() == fileName)
                return a;
        return nullptr;
    }
    // setText replaces the name already proposed in the field, where typed keys would be added to
    // it; Return then submits.
    void type(const QString& name) const {
        library()->nameField()->setText(name);
        QTest::keyClick(library()->nameField(), Qt::Key_Return);
    }
    // nullptr means that the menu, freshly rebuilt, does not offer the item now; the undo checks
    // rely on this.
    QAction* item(const char* objectName) const {
        library()->rebuild();
        return library()->menu()->findChild<QAction*>(objectName);
    }
    // The restart of the program, as from a fresh process.
    void restart() {
        // The old program goes before its shared state is replaced, and both before the new start,
        // so what a test sees afterwards has to come from disk.
        app.reset();
        common = Common{};
        start();
    }
};

TEST_F(Library, RenameUpdateAndRemoveUndoneByteExact) {
    writeBytes(progFile("Ruvex.cfg"), "SED,sed -f scr obj > res,sed\n");
    writeBytes(file("edit.sed"), "s/a/b/\n");
    ASSERT_TRUE(QDir().mkpath(file("edit.sed.cases")));
    writeBytes(file("edit.sed.cases/k.in"), Awkward);
    writeBytes(file("edit.sed.cases/k.ok"), "b\n");
    scriptArg = file("edit.sed");
    start();
    // The name is given without an extension; the entry becomes mine.sed, and the cases of
    // edit.sed are copied along with it.
    ASSERT_TRUE(library()->add("mine"));
    scriptWindow()->editor()->setBytes("other\n");
    ASSERT_TRUE(library()->add("taken"));

    // Rename: the field at the foot, not a box; the cases follow; a taken name is refused.
    entry("libraryRenameEntry", "mine.sed")->trigger();
    EXPECT_FALSE(library()->nameBar()->isHidden());
    EXPECT_EQ(library()->nameField()->text(), "mine.sed");
    // The refusal names taken.sed, so the extension is added before the check for duplicates. The
    // bar stays open, and the next name typed still belongs to the same rename.
    type("taken");
    EXPECT_EQ(scriptWindow()->reported(), libraryExistsMessage("taken.sed"));
    EXPECT_FALSE(library()->nameBar()->isHidden());
    type("kept");
    EXPECT_EQ(scriptWindow()->reported(), libraryRenamedMessage("mine.sed", "kept.sed"));
    EXPECT_TRUE(library()->nameBar()->isHidden());
    EXPECT_FALSE(QFileInfo::exists(lib("mine.sed")));
    EXPECT_FALSE(QFileInfo::exists(lib("mine.sed.cases")));
    EXPECT_EQ(readBytes(lib("kept.sed")), "s/a/b/\n");
    EXPECT_EQ(readBytes(lib("kept.sed.cases/k.in")), Awkward);
    EXPECT_EQ(readBytes(lib("taken.sed")), "other\n");
    EXPECT_EQ(entries(), (QStringList{"kept.sed (SED)", "taken.sed (SED)"}));
    // 登録 after a rename names a new entry again.
    library()->menu()->findChild<QAction*>("libraryAddAction")->trigger();
    // The same field serves adding and renaming. Had the rename mode lingered, this would move
    // kept.sed to third.sed, which the check that kept.sed still exists would catch.
    type("third");
    EXPECT_EQ(readBytes(lib("third.sed")), "other\n");
    EXPECT_TRUE(QFileInfo::exists(lib("kept.sed")));

    // Update: the window's bytes, the cases kept.
    scriptWindow()->editor()->setBytes(Awkward);
    entry("libraryUpdateEntry", "kept.sed")->trigger();
    EXPECT_EQ(scriptWindow()->reported(), libraryUpdatedMessage("kept.sed"));
    EXPECT_EQ(readBytes(lib("kept.sed")), Awkward);
    EXPECT_EQ(readBytes(lib("kept.sed.cases/k.in")), Awkward);
    EXPECT_EQ(readBytes(lib("kept.sed.cases/k.ok")), "b\n");

    // Remove, then 元に戻す: every byte back (CR LF, NUL, no last line end).
    EXPECT_EQ(item("libraryUndoAction"), nullptr);
    entry("libraryRemoveEntry", "kept.sed")->trigger();
    // An assertion, since a restore proves nothing unless the files were really gone.
    ASSERT_FALSE(QFileInfo::exists(lib("kept.sed.cases")));
    QAction* undo = item("libraryUndoAction");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), libraryUndoText("kept.sed"));
    undo->trigger();
    EXPECT_EQ(scriptWindow()->reported(), libraryRestoredMessage("kept.sed"));
    EXPECT_EQ(readBytes(lib("kept.sed")), Awkward);
    EXPECT_EQ(readBytes(lib("kept.sed.cases/k.in")), Awkward);
    EXPECT_EQ(readBytes(lib("kept.sed.cases/k.ok")), "b\n");
    // Exactly k.in and k.ok: the restore leaves no extra file in the cases folder.
    EXPECT_EQ(QDir(lib("kept.sed.cases")).entryList(QDir::Files).size(), 2);
    // The undo is used up by one restore.
    EXPECT_EQ(item("libraryUndoAction"), nullptr);
    EXPECT_EQ(entries(), (QStringList{"kept.sed (SED)", "taken.sed (SED)", "third.sed (SED)"}));
}

TEST_F(Library, ManyEntriesAreFilteredByTyping) {
    ASSERT_TRUE(QDir().mkpath(progFile("library")));
    // Makes s0.sed up to FilterFrom - 1, which is still one entry too few for the filter field.
    // The names expected below end at s14.sed, so they hold for a FilterFrom of 15 and need
    // changing with it.
    for (int i = 0; i < LibraryMenu::FilterFrom; ++i)
        writeBytes(lib(QStringLiteral("s%1.sed").arg(i)), "p\n");
    start();
    EXPECT_EQ(library()->menu()->findChild<QLineEdit*>("libraryFilter"), nullptr);
    writeBytes(lib("Other.awk"), "1\n");
    library()->rebuild();
    auto* line = library()->menu()->findChild<QLineEdit*>("libraryFilter");
    ASSERT_NE(line, nullptr);
    // Unlike entries(), this must not rebuild: it looks at the same menu whose filter field is
    // being typed into, and counts only the actions left visible.
    const auto shown = [this] {
        QStringList names;
        for (const QAction* a : library()->menu()->actions())
            if (a->objectName() == "libraryEntry" && a->isVisible())
                names << QFileInfo(a->data().toString()).fileName();
        return names;
    };
    EXPECT_EQ(shown().size(), LibraryMenu::FilterFrom + 1);
    QTest::keyClicks(line, "1");
    EXPECT_EQ(shown(),
              (QStringList{"s1.sed", "s10.sed", "s11.sed", "s12.sed", "s13.sed", "s14.sed"}));
    line->clear();
    // Case is ignored: "oTH" finds Other.awk.
    QTest::keyClicks(line, "oTH");
    EXPECT_EQ(shown(), QStringList{"Other.awk"});
    // Return opens what is left.
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(scriptWindow()->path(), lib("Other.awk"));
}

TEST_F(Library, AnotherFolderIsKeptAcrossARestartAndAMissingOneTold) {
    const QString checkout = file("checkout");
    ASSERT_TRUE(QDir().mkpath(checkout));
    writeBytes(QDir(checkout).filePath("shared.sed"), "s/x/y/\n");
    start();
    // Taken before any folder is chosen, to compare byte for byte after one is set and again after
    // the default is back.
    const QByteArray settings = readBytes(progFile("Ruvex.cf4"));
    // The reply is queued first because triggering the action opens the dialog, which answers from
    // this list.
    dialogOf(scriptWindow()).replies.push_back(accepted(checkout));
    item("libraryFolderAction")->trigger();
    EXPECT_EQ(dialogOf(scriptWindow()).calls.back().kind, DialogKind::Folder);
    EXPECT_EQ(scriptWindow()->reported(), libraryFolderChosenMessage(checkout));
    EXPECT_EQ(readBytes(progFile("Ruvex.cf4")), settings + "library=" + checkout.toUtf8() + "\n");
    EXPECT_EQ(entries(), QStringList{"shared.sed (SED)"});
    scriptWindow()->editor()->setBytes("q\n");
    // No script was opened in this test and the name gets no extension, so the file is plain
    // "mine" and its entry shows no language.
    ASSERT_TRUE(library()->add("mine"));
    EXPECT_EQ(readBytes(QDir(checkout).filePath("mine")), "q\n");

    restart();
    EXPECT_EQ(library()->folder(), checkout);
    EXPECT_EQ(entries(), (QStringList{"mine", "shared.sed (SED)"}));

    // Gone: told, and the default used; the line stays for when it is back.
    ASSERT_TRUE(QDir(checkout).removeRecursively());
    restart();
    EXPECT_TRUE(scriptWindow()->reported().contains(libraryFolderMissingMessage(checkout)))
        << scriptWindow()->reported().toStdString();
    EXPECT_EQ(library()->folder(), progFile("library"));
    EXPECT_TRUE(readBytes(progFile("Ruvex.cf4")).contains("library="));

    // The default chosen again: the settings as they were, no library= line.
    ASSERT_TRUE(QDir().mkpath(checkout));
    dialogOf(scriptWindow()).replies.push_back(accepted(checkout));
    item("libraryFolderAction")->trigger();
    item("libraryDefaultFolderAction")->trigger();
    EXPECT_EQ(readBytes(progFile("Ruvex.cf4")), settings);
    EXPECT_EQ(library()->folder(), progFile("library"));
}

TEST_F(Library, RegisterListOpenUndoAndRemove) {
    // SED is at position 0 and GAWK at 1, which the list index checks below count on.
    writeBytes(progFile("Ruvex.cfg"),
               "SED,sed -f scr obj > res,sed\nGAWK,gawk -f scr obj > res,awk\n");
    writeBytes(file("edit.sed"), "s/a/b/\n");
    ASSERT_TRUE(QDir().mkpath(file("edit.sed.cases")));
    writeBytes(file("edit.sed.cases/k.in"), Awkward);
    writeBytes(file("edit.sed.cases/k.ok"), "b\n");
    scriptArg = file("edit.sed");
    start();
    EXPECT_TRUE(entries().isEmpty());

    // The window's text is copied, unsaved edits and all, with the script's cases.
    scriptWindow()->editor()->setBytes("s/a/c/\n");
    library()->rebuild();
    library()->menu()->findChild<QAction*>("libraryAddAction")->trigger();
    EXPECT_FALSE(library()->nameBar()->isHidden());
    EXPECT_EQ(library()->nameField()->text(), "edit");
    type("mine");
    EXPECT_EQ(scriptWindow()->reported(), libraryAddedMessage("mine.sed"));
    EXPECT_TRUE(library()->nameBar()->isHidden());
    EXPECT_EQ(readBytes(lib("mine.sed")), "s/a/c/\n");
    EXPECT_EQ(readBytes(lib("mine.sed.cases/k.in")), Awkward);
    EXPECT_EQ(readBytes(lib("mine.sed.cases/k.ok")), "b\n");

    // Refused: a name taken, a name that is no file's.
    EXPECT_FALSE(library()->add("mine"));
    EXPECT_EQ(scriptWindow()->reported(), libraryExistsMessage("mine.sed"));
    // Empty, leaving the folder, starting with a dot, holding a separator. Had "../up" been
    // accepted, the file would have landed beside the library folder as up.sed.
    for (const char* name : {"", "../up", ".hidden", "a/b"}) {
        EXPECT_FALSE(library()->add(QString::fromLatin1(name))) << name;
        EXPECT_EQ(scriptWindow()->reported(), libraryNameInvalidMessage()) << name;
    }
    EXPECT_FALSE(QFile::exists(progFile("up.sed")));
    scriptWindow()->editor()->setBytes("{ print }\n");
    // An extension in the name is kept and decides the language: count.awk is listed under GAWK
    // although the open script is edit.sed.
    ASSERT_TRUE(library()->add("count.awk"));
    EXPECT_EQ(entries(), (QStringList{"count.awk (GAWK)", "mine.sed (SED)"}));

    // Open: the entry in the script window, its language by its extension; Undo takes it back.
    scriptWindow()->setListIndex(1);
    scriptWindow()->editor()->setBytes("typed\n");
    entry("libraryEntry", "mine.sed")->trigger();
    EXPECT_EQ(scriptWindow()->path(), lib("mine.sed"));
    EXPECT_EQ(textOf(scriptWindow()), "s/a/c/\n");
    EXPECT_EQ(scriptWindow()->listIndex(), 0);
    // One Undo brings back both the path and the unsaved text that opening the entry replaced.
    scriptWindow()->menuItem("undoAction")->trigger();
    EXPECT_EQ(scriptWindow()->path(), file("edit.sed"));
    EXPECT_EQ(textOf(scriptWindow()), "typed\n");

    // Remove: the entry and its cases go; the script's own stay.
    entry("libraryRemoveEntry", "mine.sed")->trigger();
    EXPECT_EQ(scriptWindow()->reported(), libraryRemovedMessage("mine.sed"));
    EXPECT_FALSE(QFileInfo::exists(lib("mine.sed")));
    EXPECT_FALSE(QFileInfo::exists(lib("mine.sed.cases")));
    EXPECT_EQ(readBytes(file("edit.sed.cases/k.in")), Awkward);
    EXPECT_EQ(entries(), QStringList{"count.awk (GAWK)"});
}

} // namespace
} // namespace ruvex
