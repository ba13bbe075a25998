// 実行 > プロファイル over the real gawk: counts in the script window's margin.
#include "support/testutil.h"
#include "ui/uitest.h"
#include "ui/views/profilemargin.h"
#include "ui/windows/scriptwindow.h"

#include <QToolTip>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class Profile : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeBytes(progFile("Ruvex.cfg"),
                   "GAWK,gawk -f scr obj > res,awk\nSED,sed -f scr obj > res,sed\n");
        start();
    }
    void profile(const QByteArray& script, const QByteArray& object, int language = 0) {
        objectWindow()->editor()->setBytes(object);
        scriptWindow()->editor()->setBytes(script);
        scriptWindow()->setListIndex(language);
        scriptWindow()->menuItem("profileAction")->trigger();
    }
    TextArea* script() const { return scriptWindow()->editor(); }
    // The margin's text per line, "*" after it where the line is tinted.
    std::string margin() const {
        std::string s;
        const int never = scriptWindow()->profileMargin()->neverMarker();
        for (int line = 0; line + 1 < script()->lineCount(); ++line) {
            const std::string text = script()->lineMarginText(line).toStdString();
            s += (s.empty() ? "" : " ") + text;
            if (script()->markersAtLine(line) & (1u << never))
                s += "*";
            if (text.empty())
                s += ".";
        }
        return s;
    }
};

TEST_F(Profile, CountsBesideTheLinesAndNeverRunOnesStandOut) {
    profile("/a/ { n++ }\n/zzz/ { print \"never\" }\nfunction f(x) {\n  return x\n}\n"
            "END { print f(n) }\n",
            "a\nb\na\n");
    EXPECT_TRUE(scriptWindow()->reported().isEmpty()) << scriptWindow()->reported().toStdString();
    // A rule's line counts its pattern and its action: "3/2", the pattern tried 3 times.
    EXPECT_EQ(margin(), "3/2 3/0!* 1 1 . 1");
    // The mouse resting on the counts tells what they and "!" mean.
    int left = 0;
    for (int m = 0; m < ProfileMargin::Margin; ++m)
        left += script()->marginWidth(m);
    restOn(script(), -1, QPoint(left + 2, 3));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text().contains("!"); }));
    EXPECT_GT(script()->marginWidth(ProfileMargin::Margin), 0);
    // An edit makes the counts stale.
    script()->replaceRange(0, 0, "#\n");
    EXPECT_EQ(margin(), ". . . . . . .");
    EXPECT_EQ(script()->marginWidth(ProfileMargin::Margin), 0);
}

// A rule without a pattern whose "{" stands alone has gawk's count on that "{".
TEST_F(Profile, ALoneBraceOfARuleCarriesItsCount) {
    profile("{\n  print $1\n}\n", "a\nb\nc\nd\ne\n");
    EXPECT_EQ(margin(), "5 5 .");
}

TEST_F(Profile, FailingScriptAndOtherLanguage) {
    profile("/a/ { n++ }\n", "a\n");
    EXPECT_EQ(margin(), "1/1");
    // gawk rejects the script: told, the margin emptied.
    profile("BEGIN {\n", "a\n");
    EXPECT_TRUE(
        scriptWindow()->reported().startsWith("gawk がプロファイルを書きませんでした: gawk: "))
        << scriptWindow()->reported().toStdString();
    EXPECT_EQ(margin(), ".");
    EXPECT_EQ(script()->marginWidth(ProfileMargin::Margin), 0);
    profile("p\n", "a\n", 1);
    EXPECT_EQ(scriptWindow()->reported(), "プロファイルは gawk で始まる言語でのみ使えます");
}

// A profile the user stops is told as stopped, never as a script gawk did not profile; the
// counts go with a change of the object or the language as with an edit.
TEST_F(Profile, AStoppedProfileSaysSoAndAChangeDropsTheCounts) {
    profile("{ n++ }\n", "a\n");
    EXPECT_EQ(margin(), "1");
    objectWindow()->editor()->setBytes("b\n");
    EXPECT_EQ(margin(), ".");
    profile("{ n++ }\n", "a\n");
    scriptWindow()->setListIndex(1);
    EXPECT_EQ(margin(), ".");

    app.reset();
    waiterFactory = [](QWidget*) -> std::unique_ptr<BatchWaiter> {
        return std::make_unique<StopAtOnceWaiter>();
    };
    start();
    profile("BEGIN { while (1) n++ }\n", "a\n");
    EXPECT_EQ(scriptWindow()->reported(), "プロファイルを中止しました");
    EXPECT_EQ(margin(), ".");
}

} // namespace
