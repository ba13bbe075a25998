// The files named on the command line, in place of the ones the workspace remembers.
#include "core/instance.h"
#include "settings/workspace.h"
#include "support/testutil.h"
#include "ui/messages.h"
#include "ui/uitest.h"

#include <QLineEdit>

using namespace ruvex;
using namespace ruvex::test;

namespace {

using CommandFiles = AppFixture;

struct FilesCase {
    const char* name;
    QString script, object;             // on the command line, relative to the fixture's folder
    QByteArray scriptText, objectText;  // what the windows then hold
    QString scriptReport, objectReport; // part of each status bar, or empty for none
};

TEST_F(CommandFiles, TakeThePlaceOfTheRememberedOnesAndAMissingOneIsTold) {
    const FilesCase cases[] = {
        {"none given", "", "", "remembered script\n", "remembered object\n", "", ""},
        {"object", "", "in.txt", "remembered script\n", "given object\n", "", ""},
        {"script", "edit.sed", "", "given script\n", "remembered object\n", "", ""},
        {"both", "edit.sed", "in.txt", "given script\n", "given object\n", "", ""},
        {"missing object", "", "gone.txt", "remembered script\n", "", "", "gone.txt"},
        {"missing script", "gone.sed", "in.txt", "", "given object\n", "gone.sed", ""},
    };
    writeBytes(file("old.sed"), "remembered script\n");
    writeBytes(file("old.txt"), "remembered object\n");
    writeBytes(file("edit.sed"), "given script\n");
    writeBytes(file("in.txt"), "given object\n");
    const QString cwd = QDir::currentPath();
    // Relative names are taken from the folder the program was started in.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const FilesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws;
        ws.scriptPath = file("old.sed");
        ws.objectPath = file("old.txt");
        ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
        scriptArg = c.script;
        objectArg = c.object;
        start();
        EXPECT_EQ(textOf(scriptWindow()), c.scriptText);
        EXPECT_EQ(textOf(objectWindow()), c.objectText);
        const QString script = c.script.isEmpty() ? file("old.sed") : file(c.script);
        const QString object = c.object.isEmpty() ? file("old.txt") : file(c.object);
        EXPECT_EQ(scriptWindow()->pathBox()->text(), script);
        EXPECT_EQ(objectWindow()->pathBox()->text(), object);
        if (c.scriptReport.isEmpty())
            EXPECT_EQ(scriptWindow()->reported(), "");
        else
            EXPECT_EQ(scriptWindow()->reported(), notFoundMessage(script));
        if (c.objectReport.isEmpty())
            EXPECT_EQ(objectWindow()->reported(), "");
        else
            EXPECT_EQ(objectWindow()->reported(), notFoundMessage(object));
        app->stop();
        // The workspace remembers the given files for the next start.
        const Workspace after = workspaceRead(progFile("Ruvex.cf2"));
        EXPECT_EQ(after.scriptPath, script);
        EXPECT_EQ(after.objectPath, object);
        app.reset();
    }
    ASSERT_TRUE(QDir::setCurrent(cwd));
}

// A named file wins over the unsaved text the last program kept: the kept text comes back first
// and the named file is opened over it, so that Undo brings the kept text back with its path.
TEST_F(CommandFiles, WinOverAKeptTextWhichUndoBringsBack) {
    writeBytes(file("old.sed"), "s/a/b/\n");
    writeBytes(file("other.sed"), "s/x/y/\n");
    Workspace ws;
    ws.scriptPath = file("old.sed");
    ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
    start();
    scriptWindow()->editor()->goToEnd();
    QTest::keyClicks(scriptWindow()->editor(), "p");
    app->stop(); // keeps the unsaved script
    app.reset();

    scriptArg = file("other.sed");
    start();
    EXPECT_EQ(textOf(scriptWindow()), "s/x/y/\n");
    EXPECT_EQ(scriptWindow()->path(), file("other.sed"));
    EXPECT_EQ(scriptWindow()->reported(), openedOverKeptMessage(file("other.sed")));
    QTest::keyClick(scriptWindow()->editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(scriptWindow()), "s/a/b/\np");
    EXPECT_EQ(scriptWindow()->path(), file("old.sed"));
    EXPECT_TRUE(scriptWindow()->differs());
    // Save writes the kept text to its own file.
    scriptWindow()->saveFile();
    EXPECT_EQ(readBytes(file("old.sed")), "s/a/b/\np");
    EXPECT_EQ(readBytes(file("other.sed")), "s/x/y/\n");
}

// ruvex -s edit.sed, and a script handed over by a later start, choose the language by the
// script's extension, as Open does; a name with no known extension leaves the choice.
TEST_F(CommandFiles, ChooseTheLanguageByTheScriptsExtension) {
    writeBytes(file("edit.sed"), "s/a/b/\n");
    writeBytes(file("count.awk"), "END { print NR }\n");
    writeBytes(file("notes.txt"), "x\n");
    Workspace ws;
    ws.langIndex = 1; // GREP
    ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
    const struct {
        QString named;
        int language;
    } cases[] = {{"edit.sed", 0}, {"count.awk", 2}, {"notes.txt", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        scriptArg = file(c.named);
        start();
        EXPECT_EQ(scriptWindow()->listIndex(), c.language);
        app.reset();
        ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
    }
    scriptArg.clear();
    start();
    ASSERT_EQ(scriptWindow()->listIndex(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE("handed over " + c.named.toStdString());
        scriptWindow()->setListIndex(1);
        app->openHanded(HandedFiles{file(c.named), QString()});
        EXPECT_EQ(scriptWindow()->path(), file(c.named));
        EXPECT_EQ(scriptWindow()->listIndex(), c.language);
    }
}

} // namespace
