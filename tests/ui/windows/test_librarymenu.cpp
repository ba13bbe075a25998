#include "ui/messages.h"
#include "ui/uitest.h"
#include "ui/windows/librarymenu.h"

#include <QMenu>
#include <QToolBar>

namespace ruvex {
namespace {

using namespace ruvex::test;

template <std::size_t N> QByteArray bytesOf(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}
const QByteArray Awkward = bytesOf("a1\r\nx\0a\r\nend a");

class Library : public AppFixture {
protected:
    LibraryMenu* library() const { return scriptWindow()->library(); }
    QString lib(const QString& name) const { return QDir(progFile("library")).filePath(name); }
    // The menu's items as it shows them when opened.
    QStringList entries() const {
        library()->rebuild();
        QStringList texts;
        for (const QAction* a : library()->menu()->actions())
            if (a->objectName() == "libraryEntry")
                texts << a->text();
        return texts;
    }
    QAction* entry(const char* objectName, const QString& fileName) const {
        library()->rebuild();
        for (QAction* a : library()->menu()->findChildren<QAction*>(objectName))
            if (QFileInfo(a->data().toString()).fileName() == fileName)
                return a;
        return nullptr;
    }
    void type(const QString& name) const {
        library()->nameField()->setText(name);
        QTest::keyClick(library()->nameField(), Qt::Key_Return);
    }
};

TEST_F(Library, RegisterListOpenUndoAndRemove) {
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
    for (const char* name : {"", "../up", ".hidden", "a/b"}) {
        EXPECT_FALSE(library()->add(QString::fromLatin1(name))) << name;
        EXPECT_EQ(scriptWindow()->reported(), libraryNameInvalidMessage()) << name;
    }
    EXPECT_FALSE(QFile::exists(progFile("up.sed")));
    scriptWindow()->editor()->setBytes("{ print }\n");
    ASSERT_TRUE(library()->add("count.awk"));
    EXPECT_EQ(entries(), (QStringList{"count.awk (GAWK)", "mine.sed (SED)"}));

    // Open: the entry in the script window, its language by its extension; Undo takes it back.
    scriptWindow()->setListIndex(1);
    scriptWindow()->editor()->setBytes("typed\n");
    entry("libraryEntry", "mine.sed")->trigger();
    EXPECT_EQ(scriptWindow()->path(), lib("mine.sed"));
    EXPECT_EQ(textOf(scriptWindow()), "s/a/c/\n");
    EXPECT_EQ(scriptWindow()->listIndex(), 0);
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
