// 実行 > 説明: the script's parts explained at the caret, its error located, and the hover.
#include "run/diagnostics.h"
#include "ui/editor/scriptmarks.h"
#include "ui/messages.h"
#include "ui/uitest.h"
#include "ui/views/explainpane.h"
#include "ui/windows/helpwindow.h"
#include "ui/windows/scriptwindow.h"
#include "ui/windows/switchbar.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolTip>
#include <tuple>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class Explain : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeBytes(progFile("Ruvex.cfg"), "SED,sed -f scr obj > res,sed\n"
                                          "SEDE,sed -E -f scr obj > res,sed\n"
                                          "GAWK,gawk -f scr obj > res,awk\n");
        start();
    }
    ExplainPane* pane() const { return scriptWindow()->explainPane(); }
    TextArea* script() const { return scriptWindow()->editor(); }
    // The script in the chosen language, the pane shown through its 実行 item.
    void shown(const QByteArray& bytes, int language) {
        script()->setBytes(bytes);
        scriptWindow()->setListIndex(language);
        scriptWindow()->menuItem("explainPaneAction")->trigger();
        ASSERT_TRUE(pane()->isVisible());
    }
    // The caret put at the place: what the pane says once it has followed (the component tells
    // the caret's moves at its next update). Neighbouring cases expect different words.
    QString caretAt(long line, long column, const QString& expected) const {
        script()->goTo({line, column});
        (void)QTest::qWaitFor([&] { return pane()->current() == expected; }, 2000);
        return pane()->current();
    }
    bool says(const std::function<bool()>& condition) const {
        return QTest::qWaitFor(condition, 2000);
    }
    QTableWidget* table() const { return pane()->findChild<QTableWidget*>("explainTable"); }
    QLabel* errorLabel() const { return pane()->findChild<QLabel*>("explainError"); }
};

TEST_F(Explain, FollowsTheCaretOverASedRangeAndAnSCommandsFlags) {
    shown("2,/^end/s/a/B/2g\np\n", 0);
    const struct {
        long line, column;
        const char* said;
    } cases[] = {
        {1, 1, "「2」: アドレス: 2 行目"},
        {1, 2, "「,」: 範囲: 左のアドレスの行から右のアドレスの行まで"},
        {1, 6, "「end」: 文字列「end」そのもの"},
        {1, 15, "「2」: 2: 2 番目以降に合う部分をすべて置換する"},
        {1, 16, "「g」: g: 合う部分をすべて置換する"},
        {2, 1, "「p」: p: パターンスペースを出力する"},
        // Past a line's last part: the part before the caret.
        {1, 17, "「g」: g: 合う部分をすべて置換する"},
        {3, 1, "カーソルの位置に説明する部分はありません"},
    };
    for (const auto& c : cases) {
        const QString said = QString::fromUtf8(c.said);
        EXPECT_EQ(caretAt(c.line, c.column, said), said) << c.line << ":" << c.column;
    }
    // The line's parts, the caret's selected.
    caretAt(1, 16, "「g」: g: 合う部分をすべて置換する");
    ASSERT_EQ(table()->rowCount(), 14);
    EXPECT_EQ(table()->item(13, 0)->text(), "g");
    EXPECT_EQ(table()->currentRow(), 13);
    caretAt(2, 1, "「p」: p: パターンスペースを出力する");
    EXPECT_EQ(table()->rowCount(), 1);
    // An edit is explained again after the pause.
    script()->setBytes("3p\n");
    script()->goTo({1, 1});
    EXPECT_TRUE(says([&] { return pane()->current() == "「3」: アドレス: 3 行目"; }))
        << pane()->current().toStdString();
}

TEST_F(Explain, ExplainsAGawkProgram) {
    shown("BEGIN { n = 0 }\n/x/ { n++ }\n", 2);
    for (const auto& [line, column, said] :
         {std::tuple(1L, 3L, "「BEGIN」: BEGIN: 入力を読む前に一度だけ実行するルール"),
          std::tuple(2L, 9L, "「++」: ++: 1 増やす")})
        EXPECT_EQ(caretAt(line, column, QString::fromUtf8(said)), QString::fromUtf8(said));
    EXPECT_EQ(table()->rowCount(), 7);
    EXPECT_TRUE(pane()->error().isEmpty());
}

TEST_F(Explain, LocatesARefusalAndExplainsAgainForAnotherLanguage) {
    shown("s/(a)/\\1/\n", 0);
    // Basic regular expressions: the parentheses are characters, so \1 names no group.
    EXPECT_EQ(pane()->error(),
              "エラー 1 行 7 文字目: 置換文字列の \\1 が正規表現にないグループを指している");
    EXPECT_TRUE(errorLabel()->isVisible());
    scriptWindow()->setListIndex(1);
    EXPECT_TRUE(says([&] { return pane()->error().isEmpty(); }));
    EXPECT_FALSE(errorLabel()->isVisible());
    const QString group = "「(」: グループ 1 の始まり（後方参照 \\1 で参照できる）";
    EXPECT_EQ(caretAt(1, 3, group), group);
    // A refusal of another kind: an unknown flag.
    script()->setBytes("s/a/b/q\n");
    EXPECT_TRUE(says([&] {
        return pane()->error() == "エラー 1 行 7 文字目: s コマンドの知られていないフラグ";
    }));
    EXPECT_TRUE(errorLabel()->isVisible());
}

// The switches are the language's options: -E switched on or off is read at once, with no
// edit, and the options kept in Ruvex.cf4 are read from the start.
TEST_F(Explain, FollowsTheSwitchesWithoutAnEdit) {
    const QString repeat = "「+」: 直前の要素の1回以上の繰り返し";
    const QString literal =
        "「+」: 文字「+」そのもの（基本正規表現では特別な意味を持たない。演算子にするには \\+）";
    shown("s/a+/b/\n", 0);
    EXPECT_EQ(caretAt(1, 4, literal), literal);
    QCheckBox* extended = scriptWindow()->switchBar()->findChild<QCheckBox*>("switch-E");
    ASSERT_NE(extended, nullptr);
    const QByteArray before = script()->bytes().toByteArray();
    extended->click();
    EXPECT_TRUE(says([&] { return pane()->current() == repeat; }))
        << pane()->current().toStdString();
    extended->click();
    EXPECT_TRUE(says([&] { return pane()->current() == literal; }))
        << pane()->current().toStdString();
    EXPECT_EQ(script()->bytes(), before);

    app->stop();
    app.reset();
    writeBytes(progFile("Ruvex.cf4"), "autorun=off\noptions=SED -E\n");
    start();
    shown("s/a+/b/\n", 0);
    EXPECT_EQ(caretAt(1, 4, repeat), repeat);
}

TEST_F(Explain, HoverTellsThePartUnderTheMouseWithThePaneHidden) {
    script()->setBytes("s/あ/い/g\n");
    scriptWindow()->setListIndex(0);
    ASSERT_FALSE(pane()->isVisible());
    // Text positions are bytes; the engine's columns characters.
    const struct {
        long position;
        const char* said;
    } cases[] = {
        {0, "「s」: s: 正規表現に合う部分を置換する"},
        {2, "「あ」: 文字「あ」そのもの"},
        {6, "「い」: 置換文字列「い」そのもの"},
        {10, "「g」: g: 合う部分をすべて置換する"},
        {11, ""}, // the line's end: no part under the mouse
    };
    for (const auto& c : cases)
        EXPECT_EQ(pane()->hoverText(c.position), QString::fromUtf8(c.said)) << c.position;
    // Through the component's dwell, a tool's message on the line first.
    scriptWindow()->marks().set(
        {Diagnostic{1, 0, Diagnostic::Severity::Warning, "sed: warning", 0, 1}});
    restOn(script(), 6, QPoint(5, 5));
    EXPECT_TRUE(says([] {
        return QToolTip::text() == "sed: warning\n「い」: 置換文字列「い」そのもの";
    })) << QToolTip::text().toStdString();
}

} // namespace

namespace {

// F1 in the script's text with the shipped help and no browser: the help window at the entry of
// the construct at the caret, or the help itself off every construct and from another window.
class ExplainHelp : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeBytes(progFile("Ruvex.cfg"), "SED,sed -f scr obj > res,sed\n"
                                          "GAWK,gawk -f scr obj > res,awk\n");
        shareFolder = file("share");
        ASSERT_TRUE(QDir().mkpath(file("share/help")));
        const QDir pages(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../resources/help"));
        for (const QString& name : pages.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(pages.filePath(name), file("share/help/" + name)));
        helpWorks = false;
        start();
    }
    ScriptWindow* w() const { return scriptWindow(); }
};

TEST_F(ExplainHelp, F1OnAConstructOpensTheHelpAtItsEntry) {
    const struct {
        int language;
        const char* script;
        long line, column;
        const char* page;
        const char* anchor;
    } cases[] = {
        {0, "s/a\\+b/x/\n", 1, 1, "sed.html", "cmd-s"},
        {0, "s/a\\+b/x/\n", 1, 4, "sed.html", "re-plus"},
        {0, "s/a\\+b/x/\n", 1, 5, "sed.html", "re-plus"},
        {1, "{ n = gsub(/a/, \"b\") + NR }\n", 1, 7, "gawk.html", "fn-gsub"},
        {1, "{ n = gsub(/a/, \"b\") + NR }\n", 1, 25, "gawk.html", "var-NR"},
        // Off every construct: the help itself.
        {0, "p\n\n", 2, 1, "index.html", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " at " + std::to_string(c.column));
        w()->setListIndex(c.language);
        w()->editor()->setBytes(c.script);
        activate(w());
        w()->editor()->setFocus();
        w()->editor()->goTo({c.line, c.column});
        helpEntries.clear();
        QTest::keyClick(w()->editor(), Qt::Key_F1);
        ASSERT_EQ(helpEntries.size(), 1);
        const QString entry = *c.anchor ? QStringLiteral("%1#%2").arg(c.page, c.anchor) : "";
        EXPECT_EQ(helpEntries[0], entry);
        HelpWindow* help = app->helpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        const QUrl source = help->browser()->source();
        EXPECT_EQ(source.adjusted(QUrl::RemoveFragment),
                  QUrl::fromLocalFile(file("share/help/") + c.page));
        EXPECT_EQ(source.fragment(), c.anchor);
        EXPECT_EQ(w()->reported(), helpShownMessage(true));
    }
    // The caret on s still, F1 from the object window: the help itself.
    w()->editor()->setBytes("s/a/b/\n");
    w()->editor()->goTo({1, 1});
    helpEntries.clear();
    press(objectWindow(), Qt::Key_F1);
    EXPECT_EQ(helpEntries, QStringList{""});
    EXPECT_EQ(app->helpWindow()->browser()->source(),
              QUrl::fromLocalFile(file("share/help/index.html")));
}

} // namespace
