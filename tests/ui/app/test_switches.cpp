// The switches beside the language list: the command line they show is the one the run's batch
// holds, byte for byte; they are kept per language in Ruvex.cf4 (Ruvex.cfg never written) and
// come back at the next start; each language shows its tool's.
#include "core/textfile.h"
#include "support/testutil.h"
#include "ui/messages.h"
#include "ui/uitest.h"
#include "ui/views/matchview.h"
#include "ui/windows/switchbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class Switches : public AppFixture {
protected:
    // The table's own languages: a user's language over sed, and one over a tool with no
    // switches.
    const QByteArray table = "SED,sed -f scr obj > res,sed\n"
                             "GREP,grep com obj > res,grep\n"
                             "GAWK,gawk -f scr obj > res,awk\n"
                             "MYSED,sed -E -f scr obj > res,msed\n"
                             "CAT,cat obj > res,txt\n";

    void SetUp() override {
        AppFixture::SetUp();
        writeBytes(progFile("Ruvex.cfg"), table);
    }

    SwitchBar* bar() const { return scriptWindow()->switchBar(); }
    QCheckBox* box(const char* flag) const {
        return bar()->findChild<QCheckBox*>(QStringLiteral("switch") + QLatin1StringView(flag));
    }
    QStringList boxes() const {
        QStringList out;
        for (const QCheckBox* b : bar()->findChildren<QCheckBox*>())
            out << b->text();
        return out;
    }
    QByteArray shown() const { return bar()->commandLineBox()->text().toUtf8(); }
    void run(const QByteArray& script, const QByteArray& object) {
        scriptWindow()->editor()->setBytes(script);
        objectWindow()->editor()->setBytes(object);
        press(scriptWindow(), Qt::Key_F5);
    }
};

TEST_F(Switches, TheShownLineIsTheOneThatRunsAndItIsKept) {
    start();
    scriptWindow()->setListIndex(0);
    run("p", "a\nb\n");
    EXPECT_EQ(textOf(resultWindow()), "a\na\nb\nb\n");
    EXPECT_EQ(shown() + '\n', readBytes(progFile("temp.bat")));
    const QDateTime cfgTime = QFileInfo(progFile("Ruvex.cfg")).lastModified();

    ASSERT_NE(box("-n"), nullptr);
    box("-n")->click();
    EXPECT_EQ(shown(), "sed -n -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'");
    run("p", "a\nb\n");
    EXPECT_EQ(textOf(resultWindow()), "a\nb\n");
    EXPECT_EQ(shown() + '\n', readBytes(progFile("temp.bat")));
    EXPECT_TRUE(readBytes(progFile("Ruvex.cf4")).contains("\noptions=SED -n\n"));

    // gawk's field and an assignment with a blank and a quote: one argument each.
    scriptWindow()->setListIndex(2);
    QLineEdit* field = bar()->findChild<QLineEdit*>("fieldSeparatorBox");
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, ";");
    QLineEdit* assign = bar()->findChild<QLineEdit*>("assignBox");
    ASSERT_NE(assign, nullptr);
    QTest::keyClicks(assign, "say=it's a b");
    EXPECT_EQ(bar()->findChildren<QLineEdit*>("assignBox").size(), 2) << "one more to type in";
    run("{ print $2, say }", "x;y\n");
    EXPECT_EQ(textOf(resultWindow()), "y it's a b\n");
    EXPECT_EQ(shown() + '\n', readBytes(progFile("temp.bat")));
    EXPECT_EQ(shown(),
              "gawk -F ';' -v 'say=it'\\''s a b' -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'");

    // The export runs that line too.
    ScriptedDialog& d = dialogOf(scriptWindow());
    d.replies.push_back(accepted(file("out.sh")));
    item(scriptWindow(), "exportAction")->trigger();
    EXPECT_TRUE(readBytes(file("out.sh")).contains(shown()));

    // grep's -i reaches its run and its match view; the line shows the first line put in.
    scriptWindow()->setListIndex(1);
    box("-i")->click();
    run("dog", "DOG\ncat\nHotdog\n");
    EXPECT_EQ(textOf(resultWindow()), "DOG\nHotdog\n");
    EXPECT_EQ(shown(), "grep -i dog 'Object.$$$' > 'Result.$$$'");
    EXPECT_EQ(shown() + '\n', readBytes(progFile("temp.bat")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return objectWindow()->matchView()->shownCount() == 2; }));
    scriptWindow()->editor()->setBytes("cat\nmore");
    EXPECT_EQ(shown(), "grep -i cat 'Object.$$$' > 'Result.$$$'");

    // A restart: every language's switches as they were; Ruvex.cfg as it was.
    app.reset();
    start();
    EXPECT_EQ(readBytes(progFile("Ruvex.cfg")), table);
    EXPECT_EQ(QFileInfo(progFile("Ruvex.cfg")).lastModified(), cfgTime);
    scriptWindow()->setListIndex(0);
    EXPECT_TRUE(box("-n")->isChecked());
    EXPECT_FALSE(box("-E")->isChecked());
    scriptWindow()->setListIndex(1);
    EXPECT_TRUE(box("-i")->isChecked());
    scriptWindow()->setListIndex(2);
    EXPECT_EQ(bar()->findChild<QLineEdit*>("fieldSeparatorBox")->text(), ";");
    EXPECT_EQ(bar()->findChildren<QLineEdit*>("assignBox").first()->text(), "say=it's a b");
    run("{ print $1 }", "x;y\n");
    EXPECT_EQ(textOf(resultWindow()), "x\n");
    EXPECT_EQ(shown() + '\n', readBytes(progFile("temp.bat")));

    // Unticked: the line and the file as if it had never been ticked.
    scriptWindow()->setListIndex(0);
    box("-n")->click();
    EXPECT_EQ(shown(), "sed -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'");
    EXPECT_FALSE(readBytes(progFile("Ruvex.cf4")).contains("options=SED"));
}

TEST_F(Switches, EachLanguageShowsItsToolsSwitches) {
    start();
    activate(scriptWindow());
    const struct {
        int language;
        QStringList boxes;
        bool values;
    } cases[] = {
        {0, {"-n", "-E", "-z", "-s"}, false},
        {1, {"-i", "-v", "-w", "-x", "-o", "-c", "-n", "-F", "-E"}, false},
        {2, {}, true},
        {3, {"-n", "-E", "-z", "-s"}, false}, // a language of the user's over sed
        {4, {}, false},                       // a tool without switches
        {0, {"-n", "-E", "-z", "-s"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        scriptWindow()->setListIndex(c.language);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(bar()->findChild<QLineEdit*>("fieldSeparatorBox") != nullptr, c.values);
        // Shown in the window as it is designed, beside the command line.
        QWidget* shownOne = nullptr;
        if (c.values)
            shownOne = bar()->findChild<QLineEdit*>("fieldSeparatorBox");
        else if (!c.boxes.isEmpty())
            shownOne = box(c.boxes.last().toLatin1().constData());
        if (shownOne) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownOne->isVisible(); }));
        }
    }
    // The template's own -E is shown on and cannot be taken out; another switch adds to it.
    scriptWindow()->setListIndex(3);
    EXPECT_TRUE(box("-E")->isChecked());
    EXPECT_FALSE(box("-E")->isEnabled());
    box("-n")->click();
    EXPECT_EQ(shown(), "sed -n -E -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'");
    scriptWindow()->setListIndex(0);
    EXPECT_FALSE(box("-n")->isChecked()) << "kept per language";
    EXPECT_EQ(shown(), "sed -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'");
    scriptWindow()->setListIndex(-1);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(shown(), "");
}

} // namespace

// An option of the language's that the auto-run's guard does not know (written into Ruvex.cf4
// by hand) holds the auto-run as a first line's does, and says it is the language's.
TEST_F(Switches, AnUnknownStoredOptionHoldsTheAutoRun) {
    writeBytes(progFile("Ruvex.cf4"), "autorun=on\noptions=SED --in-place\n");
    start();
    scriptWindow()->setListIndex(0);
    objectWindow()->editor()->setBytes("a\n");
    scriptWindow()->editor()->setBytes("s/a/b/");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return scriptWindow()->reported() == autoRunSwitchHeldMessage("--in-place"); }));
    EXPECT_EQ(shown(), "sed --in-place -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'");
    // Ticking a switch keeps the word it does not show.
    box("-n")->click();
    EXPECT_TRUE(readBytes(progFile("Ruvex.cf4")).contains("\noptions=SED --in-place -n\n"));
}
