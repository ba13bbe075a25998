// The script window's colours and bracket marks through the real window.
#include "ui/editor/bracketmarks.h"
#include "ui/editor/scriptlexer.h"
#include "ui/editor/scriptmarks.h"
#include "ui/editor/sedlexer.h"
#include "ui/editor/textareacomponent.h"
#include "ui/uitest.h"

#include <QComboBox>
#include <QFontInfo>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class ScriptHighlight : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        start();
    }

    TextArea* area() const { return scriptWindow()->editor(); }

    // Styles the text area up to the position (-1: the end), from where it was styled to, as
    // painting would (a colourise from 0 would restyle everything).
    void styleUpTo(long end) const {
        const long at = end < 0 ? long(area()->byteLength()) : end;
        componentOf(*area())->SendScintilla(QsciScintilla::SCI_COLOURISE, at, at);
    }

    QByteArray shownStyles() const {
        styleUpTo(-1);
        QByteArray out;
        for (long i = 0; i < long(area()->byteLength()); ++i)
            out += styleLetter(
                ScriptStyle(componentOf(*area())->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, i)));
        return out;
    }

    long lineStart(long line) const {
        return componentOf(*area())->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    }
};

TEST_F(ScriptHighlight, TheLexerFollowsTheSelectedLanguage) {
    const struct {
        int index; // in the built-in table: SED, GREP, GAWK
        const char* language;
        const char* script;
        const char* styles;
    } cases[] = {
        {0, "sed", "s/a/b/g", "k/r/p/f"},
        {1, "grep", "-E 'a|b'", "xx./ror/"},
        {2, "awk", "$1 / 2", "vv...n"},
        {-1, nullptr, "s/a/b/g", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        scriptWindow()->setListIndex(c.index);
        area()->setBytes(c.script);
        ScriptLexer* lexer = scriptWindow()->lexer();
        if (!c.language) {
            EXPECT_EQ(lexer, nullptr);
            EXPECT_EQ(componentOf(*area())->lexer(), nullptr);
            continue;
        }
        ASSERT_NE(lexer, nullptr);
        EXPECT_EQ(componentOf(*area())->lexer(), lexer);
        EXPECT_STREQ(lexer->language(), c.language);
        EXPECT_EQ(shownStyles(), QByteArray(c.styles));
        // The text area's font (the face its name resolves to) carries over to every style.
        EXPECT_EQ(lexer->font(int(ScriptStyle::Command)).family(),
                  QFontInfo(area()->font()).family());
    }
    // Typing into the language field is no selected language.
    scriptWindow()->setListIndex(0);
    activate(scriptWindow());
    QTest::keyClicks(scriptWindow()->languageBox()->lineEdit(), "x");
    EXPECT_EQ(scriptWindow()->lexer(), nullptr);
}

// A long script: an edit restyles from its line on to the end of what is asked for (what is
// about to be shown); what its change of state reaches beyond that is styled once it is shown.
TEST_F(ScriptHighlight, EditsRestyleOnlyAsFarAsTheyReach) {
    scriptWindow()->setListIndex(0);
    QByteArray script;
    for (int i = 0; i < 10000; ++i)
        script += "x\\\n"; // commands, until an "a\" turns them into its text
    area()->setBytes(script);
    styleUpTo(-1);
    ScriptLexer* lexer = scriptWindow()->lexer();
    ASSERT_NE(lexer, nullptr);

    // Within one line: only that line (and the next, to see the state held) is restyled.
    long before = lexer->linesStyled();
    componentOf(*area())->SendScintilla(QsciScintilla::SCI_INSERTTEXT, lineStart(5000), "p;");
    styleUpTo(lineStart(5001));
    EXPECT_LE(lexer->linesStyled() - before, 3);
    EXPECT_EQ(shownStyles(), styleLetters(sedScanLine, area()->bytes()));

    // "a\" makes every line after it text: the lines asked for are restyled, the rest is left
    // to the component as not styled yet, and comes out as text once it is asked for.
    before = lexer->linesStyled();
    componentOf(*area())->SendScintilla(QsciScintilla::SCI_INSERTTEXT, lineStart(100), "a\\\n");
    styleUpTo(lineStart(102));
    EXPECT_LE(lexer->linesStyled() - before, 4);
    EXPECT_LE(componentOf(*area())->SendScintilla(QsciScintilla::SCI_GETENDSTYLED), lineStart(103));
    const long last = long(area()->byteLength()) - 2;
    styleUpTo(last + 1);
    EXPECT_EQ(componentOf(*area())->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, last),
              long(ScriptStyle::Text));
    EXPECT_EQ(shownStyles(), styleLetters(sedScanLine, area()->bytes()));
}

TEST_F(ScriptHighlight, UnmatchedBracketsAreMarked) {
    const struct {
        int index;
        const char* script;
        std::vector<qsizetype> unmatched;
    } cases[] = {
        {0, "/a/{ p; }", {}},
        {0, "/a/{ p;", {3}},
        {0, "s/[]]/x/; }", {10}},   // the "]" in the list is no bracket
        {0, "s/\\(a/x/", {3}},      // a group left open
        {0, "s/(/x/", {}},          // "(" is plain in basic syntax
        {2, "{ print \"(\" }", {}}, // not in a string
        {2, "{ if (x) { print $1 ]", {0, 9, 20}},
        {2, "/(a/ { }", {1}},
        {1, "-E 'a)'", {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        scriptWindow()->setListIndex(c.index);
        area()->setBytes(c.script);
        BracketMarks& marks = scriptWindow()->bracketMarks();
        ASSERT_TRUE(QTest::qWaitFor([&] { return marks.marked() == c.unmatched; }));
        for (long i = 0; i < long(qstrlen(c.script)); ++i) {
            const bool shown =
                componentOf(*area())->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT,
                                                    long(BracketMarks::Indicator), i) != 0;
            const bool wanted =
                std::find(c.unmatched.begin(), c.unmatched.end(), i) != c.unmatched.end();
            EXPECT_EQ(shown, wanted) << i;
        }
    }
    // Typed brackets are marked once the keys pause.
    scriptWindow()->setListIndex(2);
    area()->setBytes("");
    press(scriptWindow(), Qt::Key_BraceLeft);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return scriptWindow()->bracketMarks().marked() == std::vector<qsizetype>{0}; }));
}

// A matched pair is drawn on a ground of its own, whatever the language: no style of the lexer
// shares its colours, so a bracket never reads as an operator.
TEST_F(ScriptHighlight, MatchedBracketsHaveAColourOfTheirOwn) {
    for (int index : {-1, 0, 1, 2}) {
        SCOPED_TRACE(index);
        scriptWindow()->setListIndex(index);
        const long fore = componentOf(*area())->SendScintilla(
            QsciScintilla::SCI_STYLEGETFORE, long(QsciScintilla::STYLE_BRACELIGHT));
        const long back = componentOf(*area())->SendScintilla(
            QsciScintilla::SCI_STYLEGETBACK, long(QsciScintilla::STYLE_BRACELIGHT));
        const long ground = componentOf(*area())->SendScintilla(QsciScintilla::SCI_STYLEGETBACK,
                                                                long(QsciScintilla::STYLE_DEFAULT));
        EXPECT_NE(back, ground);
        EXPECT_NE(fore, 0xff0000L) << "Scintilla's pure blue (BGR)";
        EXPECT_NE(back, componentOf(*area())->SendScintilla(QsciScintilla::SCI_STYLEGETBACK,
                                                            long(QsciScintilla::STYLE_BRACEBAD)));
        for (int style = 0; style < int(ScriptStyle::Count) && index >= 0; ++style) {
            EXPECT_NE(
                componentOf(*area())->SendScintilla(QsciScintilla::SCI_STYLEGETBACK, long(style)),
                back)
                << style;
        }
    }
}

// Each kind of mark has an indicator of its own, drawn its own way: marking or clearing one kind
// leaves the others as they were.
TEST_F(ScriptHighlight, MarksOfOneKindLeaveTheOthers) {
    const auto at = [&](int indicator, long position) {
        return componentOf(*area())->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT,
                                                   long(indicator), position) != 0;
    };
    scriptWindow()->setListIndex(2);
    area()->setBytes("{ print x\n");
    BracketMarks& brackets = scriptWindow()->bracketMarks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return brackets.marked() == std::vector<qsizetype>{0}; }));
    Diagnostic error;
    error.line = 1;
    error.message = QStringLiteral("gawk: Script.$$$:1: syntax error");
    scriptWindow()->marks().set({error});
    EXPECT_TRUE(at(ScriptMarks::ErrorIndicator, 2)) << "the error's underline";
    EXPECT_TRUE(at(BracketMarks::Indicator, 0)) << "the bracket's box stays";
    EXPECT_EQ(componentOf(*area())->SendScintilla(QsciScintilla::SCI_INDICGETSTYLE,
                                                  long(BracketMarks::Indicator)),
              long(QsciScintilla::StraightBoxIndicator));
    EXPECT_EQ(componentOf(*area())->SendScintilla(QsciScintilla::SCI_INDICGETSTYLE,
                                                  long(ScriptMarks::ErrorIndicator)),
              long(QsciScintilla::SquiggleIndicator));
    // The brackets marked again (a typed bracket) leave the error's underline.
    brackets.update();
    EXPECT_TRUE(at(ScriptMarks::ErrorIndicator, 2));
    scriptWindow()->marks().clear();
    EXPECT_FALSE(at(ScriptMarks::ErrorIndicator, 2));
    EXPECT_TRUE(at(BracketMarks::Indicator, 0)) << "clearing the errors leaves the brackets";
}

// The tool's line 3 is marked where line 3 is shown, after a line shown in pieces; the column
// counts the text's bytes.
TEST_F(ScriptHighlight, MarksFindTheirLineAfterALongOne) {
    const QByteArray longLine(3 * ShownLineLimit, 'x');
    area()->setBytes("s/a/b/\n" + longLine + "\ns/c/ error/\n");
    ASSERT_FALSE(area()->shownBreaks().empty());
    Diagnostic error;
    error.line = 3;
    error.column = 4;
    error.message = QStringLiteral("sed: -e expression #1, char 4: unknown option to `s'");
    scriptWindow()->marks().set({error});
    EXPECT_EQ(scriptWindow()->marks().markedLines(),
              QVector<int>{int(componentOf(*area())->lines()) - 2});
    const qsizetype column = area()->shownPosition(area()->lineStart(2) + 4);
    EXPECT_NE(componentOf(*area())->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT,
                                                  long(ScriptMarks::ErrorIndicator), long(column)),
              0);
}

} // namespace
