// grep's matches highlighted in the object window after runs of a grep language.
#include "support/testutil.h"
#include "ui/uitest.h"
#include "ui/views/matchview.h"
#include "ui/windows/objectwindow.h"

#include <QLabel>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// Runs the real grep through the script window and compares what it marks in the object window
// with the text expected. A test hands run a script, an object and a language; run fills both
// editors, presses F5 and waits until the app is idle and a run status stands. highlighted then
// turns the indicator's ranges into bracketed text, so one string comparison checks both the bytes
// and the extent of the marks. The label's line and match counts are checked beside it.
class GrepMatchView : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The order of the entries gives run's language index: 0, its default, is GREP and 1 is
        // SED.
        writeBytes(progFile("Ruvex.cfg"),
                   "GREP,grep com obj > res,txt\nSED,sed -f scr obj > res,sed\n");
        start();
    }
    void run(const QByteArray& script, const QByteArray& object, int language = 0) {
        objectWindow()->editor()->setBytes(object);
        scriptWindow()->editor()->setBytes(script);
        scriptWindow()->setListIndex(language);
        press(scriptWindow(), Qt::Key_F5);
        // grep's matches come after the run, the windows live.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app->busy(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !resultWindow()->runStatus().isEmpty(); }));
    }
    TextArea* object() const { return objectWindow()->editor(); }
    MatchView* view() const { return objectWindow()->matchView(); }
    // The object's bytes under the highlight, each run bracketed.
    std::string highlighted() const {
        std::string s;
        bool in = false;
        const QByteArrayView text = object()->bytes();
        // The walk goes by bytes, not characters, so 猫 is three marked bytes inside one pair of
        // brackets, and bytes that are not valid UTF-8 come through unchanged.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool on = object()->indicatorValueAt(view()->indicator(), i) != 0;
            // A bracket is written only where the mark changes. Matches that touch therefore share
            // one pair: [a-c] on "abxc" gives "[ab]x[c]", and only the label tells that there were
            // 3 matches.
            if (on != in)
                s += on ? "[" : "]";
            in = on;
            s += text[i];
        }
        // A match reaching the text's last byte meets no change after it, so its bracket is closed
        // here.
        return s + (in ? "]" : "");
    }
};

TEST_F(GrepMatchView, MatchesOfTheRealGrepInTheObjectText) {
    const struct {
        const char* name;
        QByteArray script;
        QByteArray object;
        std::string highlighted;
        QString label;
        bool rejected;
    } cases[] = {
        {"Japanese", "猫\n", "吾輩は猫\n犬\n猫と猫\n", "吾輩は[猫]\n犬\n[猫]と[猫]\n",
         "一致 2 行・3 箇所", false},
        {"invalid bytes and CR LF", "ab",
         "\xff"
         "ab\r\n\x80x\r\nab\r\n",
         "\xff[ab]\r\n\x80x\r\n[ab]\r\n", "一致 2 行・2 箇所", false},
        {"options on the first line", "-i -E b+", "aBbc\nc\n", "a[Bb]c\nc\n", "一致 1 行・1 箇所",
         false},
        // grep -n would print "2:4:bb": the boxes stay on what matched.
        {"output options on the first line", "-nHE 'b{2}$'", "abb\nxbb\nbbx\n",
         "a[bb]\nx[bb]\nbbx\n", "一致 2 行・2 箇所", false},
        {"touching matches each counted", "[a-c]", "abxc\n", "[ab]x[c]\n", "一致 1 行・3 箇所",
         false},
        {"no match", "zz", "abc\n", "abc\n", "一致 0 行・0 箇所", false},
        // A pattern grep rejects highlights nothing and says why in the object window.
        {"rejected pattern", "[a", "[a\n", "[a\n", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window, so a report left by an earlier case would fail the check for
        // an empty one.
        objectWindow()->clearReport();
        run(c.script, c.object);
        EXPECT_EQ(highlighted(), c.highlighted);
        EXPECT_EQ(view()->label()->text(), c.label);
        if (c.rejected)
            EXPECT_TRUE(objectWindow()->reported().startsWith(
                "grep がパターンを受け付けませんでした: grep: "))
                << objectWindow()->reported().toStdString();
        else
            EXPECT_TRUE(objectWindow()->reported().isEmpty());
    }
}

TEST_F(GrepMatchView, EditOrAnotherLanguageClearsThem) {
    run("b", "abc\n");
    EXPECT_EQ(highlighted(), "a[b]c\n");
    object()->replaceRange(0, 0, "x");
    EXPECT_EQ(highlighted(), "xabc\n");
    EXPECT_TRUE(view()->label()->text().isEmpty());
    // The edit removed the marks; they are needed again before the change of language can be seen
    // to clear them.
    run("b", "abc\n");
    EXPECT_EQ(highlighted(), "a[b]c\n");
    run("s/a/b/\n", "abc\n", 1);
    EXPECT_EQ(highlighted(), "abc\n");
}

} // namespace
