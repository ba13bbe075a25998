// The program folder is made at the first start; one that cannot be made is told.
#include "support/testutil.h"
#include "ui/uitest.h"

#include <QFileInfo>

using namespace ruvex;
using namespace ruvex::test;

namespace {

using ProgramFolder = AppFixture;

TEST_F(ProgramFolder, IsMadeAtTheFirstStartOrTheFailureIsTold) {
    struct Case {
        const char* name;
        QString folder; // in the fixture's folder
        bool made;
    };
    // A regular file stands where the second case needs a parent folder, so making taken/ruvex
    // fails whatever the user's rights, even for root.
    writeBytes(file("taken"), "a file, not a folder\n");
    const Case cases[] = {
        {"parents missing", "data/share/ruvex", true},
        {"a file in the way", "taken/ruvex", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progName = c.folder;
        start();
        EXPECT_EQ(QFileInfo(prog()).isDir(), c.made);
        // The folder alone is not enough: a good start also leaves Result.$$$ in it, and a failed
        // one must leave neither.
        EXPECT_EQ(QFileInfo(progFile("Result.$$$")).isFile(), c.made);
        if (c.made)
            EXPECT_EQ(scriptWindow()->reported(), "");
        else
            EXPECT_TRUE(
                scriptWindow()->reported().startsWith("プログラムフォルダを作れませんでした"))
                << scriptWindow()->reported().toStdString();
        // The app is ended within the loop so that the next case starts a new one with its own
        // folder name.
        app->stop();
        app.reset();
    }
}

TEST_F(ProgramFolder, HelpIsLookedForInTheShareFolder) {
    struct Case {
        const char* name;
        QString share;
        QString expected; // the folder handed to the help command
    };
    // An empty share folder falls back to the program folder; either way the expected path ends in
    // a slash.
    const Case cases[] = {
        {"beside the executable", "", prog() + "/"},
        {"installed", file("share/ruvex"), file("share/ruvex") + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shareFolder = c.share;
        start();
        helpCalls.clear();
        press(scriptWindow(), Qt::Key_F1);
        // Comparing the whole list also catches a second help call from one F1.
        EXPECT_EQ(helpCalls, QStringList{c.expected});
        app->stop();
        app.reset();
    }
}

} // namespace
