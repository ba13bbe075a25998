// The application on the platform it was started with (e2e_wayland.sh: Wayland, under a
// headless weston): it shows its windows, runs a script and stops.
#include "settings/workspace.h"
#include "support/testutil.h"
#include "ui/uitest.h"

#include <QGuiApplication>

using namespace ruvex;
using namespace ruvex::test;

namespace {

using WaylandRun = AppFixture;

// One place for each of the three windows, by slot. An empty entry stands for a workspace that
// holds no place for that window.
struct PlaceCase {
    const char* name;
    std::array<std::optional<WindowRect>, 3> rects;
};

TEST_F(WaylandRun, RunsAScriptAndKeepsThePlacesTheWorkspaceHad) {
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    const PlaceCase cases[] = {
        {"rectangles",
         {WindowRect{6060, 1245, 10320, 6600}, WindowRect{165, 2445, 15240, 7335},
          WindowRect{3060, 5445, 10440, 7335}}},
        {"none", {}},
    };
    writeBytes(file("edit.sed"), "s/cat/dog/g\n");
    writeBytes(file("in.txt"), "a cat\nno\n");
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The workspace goes to disk before start(), so that the application finds the script, the
        // text and the places when it comes up.
        Workspace ws;
        ws.scriptPath = file("edit.sed");
        ws.objectPath = file("in.txt");
        ws.rects = c.rects;
        ws.langIndex = 0; // SED
        ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
        // Set back in each round, since exactly one quit is expected per run.
        quits = 0;
        start();
        // Windows appear only once the compositor has answered, so the test waits for them before
        // it runs the script and resizes.
        for (QWidget* w :
             {static_cast<QWidget*>(scriptWindow()), static_cast<QWidget*>(objectWindow()),
              static_cast<QWidget*>(resultWindow())})
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << w->windowTitle().toStdString();

        app->scriptRun();
        EXPECT_EQ(textOf(resultWindow()), "a dog\nno\n");
        EXPECT_EQ(readBytes(progFile("Result.$$$")), "a dog\nno\n");

        // A size the user gives a window is kept; its place is the compositor's.
        objectWindow()->resize(objectWindow()->width() + 40, objectWindow()->height() + 30);
        // Taken after the resize and before stop(), in the units the workspace stores, so the
        // saved width can be compared exactly.
        const float wider = objectWindow()->outerRect().width;
        app->stop();
        EXPECT_EQ(quits, 1);
        const Workspace after = workspaceRead(progFile("Ruvex.cf2"));
        for (int slot = 0; slot < 3; ++slot) {
            // Must hold before the values are used below. In the "none" case it also shows that no
            // place is invented on saving, even for the resized window.
            ASSERT_EQ(after.rects[slot].has_value(), c.rects[slot].has_value()) << slot;
            if (!c.rects[slot])
                continue;
            EXPECT_EQ(after.rects[slot]->left, c.rects[slot]->left) << slot;
            EXPECT_EQ(after.rects[slot]->top, c.rects[slot]->top) << slot;
        }
        if (c.rects[ObjectSlot]) {
            EXPECT_EQ(after.rects[ObjectSlot]->width, wider);
            // Guards the check above: had the resize changed nothing, the old width would pass as
            // the new one.
            EXPECT_NE(after.rects[ObjectSlot]->width, c.rects[ObjectSlot]->width);
        }
        // Ends this instance so that the next round starts a new one from its own workspace.
        app.reset();
    }
}

} // namespace
