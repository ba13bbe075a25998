// Find, replace and go to line through the real windows, keys and fields as a user has them.
#include "settings/panelsettings.h"
#include "ui/commands/findbar.h"
#include "ui/commands/gotolinebar.h"
#include "ui/editor/indicators.h"
#include "ui/uitest.h"
#include "ui/windows/textbars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class FindBar_ : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        start();
    }
    static FindBar* bar(PanelWindow* w) { return w->textBars()->findBar(); }
    template <class T> static T* control(PanelWindow* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static std::pair<long, long> selection(PanelWindow* w) {
        const TextArea::Span span = w->editor()->selectedSpan();
        return {long(span.start), long(span.end)};
    }
    static bool marked(PanelWindow* w, long at) {
        return w->editor()->indicatorValueAt(Indicators::FindMatch, at) != 0;
    }
    // Ctrl+F (or Ctrl+H) in the window, then the pattern typed into the find field.
    void open(PanelWindow* w, const char* pattern, bool replace = false) {
        press(w, replace ? Qt::Key_H : Qt::Key_F, Qt::ControlModifier);
        auto* field = control<QLineEdit>(w, "findField");
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromUtf8(pattern));
    }
};

TEST_F(FindBar_, TypedPatternSelectsMarksAndCountsThenF3WalksTheMatches) {
    PanelWindow* w = objectWindow();
    w->editor()->setBytes("one two\r\nTwo two\r\n");
    open(w, "two");
    EXPECT_TRUE(control<QToolBar>(w, "findToolBar")->isVisible());
    EXPECT_EQ(selection(w), std::pair(4L, 7L)); // the first from where the search began
    EXPECT_EQ(bar(w)->message(), "3 件");
    EXPECT_TRUE(marked(w, 9));
    EXPECT_FALSE(marked(w, 0));

    // Enter and F3 go on; past the end the search starts again at the top, and says so.
    QTest::keyClick(control<QLineEdit>(w, "findField"), Qt::Key_Return);
    EXPECT_EQ(selection(w), std::pair(9L, 12L));
    w->textBars()->findBar()->findNext();
    EXPECT_EQ(selection(w), std::pair(13L, 16L));
    item(w, "findNextAction")->trigger();
    EXPECT_EQ(selection(w), std::pair(4L, 7L));
    EXPECT_EQ(bar(w)->message(), "末尾まで検索したので先頭から検索しました");
    item(w, "findPreviousAction")->trigger();
    EXPECT_EQ(selection(w), std::pair(13L, 16L));
    EXPECT_EQ(bar(w)->message(), "先頭まで検索したので末尾から検索しました");

    // Case and whole words narrow the matches; a bad expression says why and marks nothing.
    control<QCheckBox>(w, "caseBox")->setChecked(true);
    EXPECT_EQ(bar(w)->message(), "2 件");
    EXPECT_FALSE(marked(w, 9));
    open(w, "tw");
    control<QCheckBox>(w, "wordBox")->setChecked(true);
    EXPECT_EQ(bar(w)->message(), "見つかりません");
    control<QCheckBox>(w, "wordBox")->setChecked(false);
    control<QComboBox>(w, "syntaxBox")->setCurrentIndex(2);
    open(w, "(tw");
    EXPECT_TRUE(bar(w)->message().startsWith("正規表現が正しくありません: "))
        << bar(w)->message().toStdString();
    EXPECT_FALSE(marked(w, 4));

    // Escape: the bar and its marks go, the text area has the focus.
    open(w, "o");
    EXPECT_TRUE(marked(w, 0));
    QTest::keyClick(control<QLineEdit>(w, "findField"), Qt::Key_Escape);
    EXPECT_FALSE(control<QToolBar>(w, "findToolBar")->isVisible());
    EXPECT_FALSE(marked(w, 0));
    EXPECT_TRUE(w->editor()->hasFocus());
    EXPECT_EQ(textOf(w), "one two\r\nTwo two\r\n"); // finding changes no byte
}

TEST_F(FindBar_, ReplaceOneAndReplaceAllAsOneUndoStep) {
    PanelWindow* w = objectWindow();
    const QByteArray text = "a1 b22\r\nc333\r\n";
    w->editor()->setBytes(text);
    open(w, "\\([a-z]\\)\\([0-9]*\\)", true);
    control<QComboBox>(w, "syntaxBox")->setCurrentIndex(1);
    QTest::keyClicks(control<QLineEdit>(w, "replaceField"), "\\2\\1");
    w->editor()->select(0, 0);
    bar(w)->replaceOne(); // nothing selected yet: selects the first
    EXPECT_EQ(selection(w), std::pair(0L, 2L));
    bar(w)->replaceOne();
    EXPECT_EQ(textOf(w), "1a b22\r\nc333\r\n");
    EXPECT_EQ(selection(w), std::pair(3L, 6L)); // the next one selected
    bar(w)->replaceAll();                       // "a" matches with an empty second group
    EXPECT_EQ(textOf(w), "1a 22b\r\n333c\r\n");
    EXPECT_EQ(bar(w)->message(), "3 件置換しました");
    EXPECT_TRUE(w->differs());
    press(w, Qt::Key_Z, Qt::ControlModifier); // in the text area: Ctrl+Z in a field is the field's
    EXPECT_EQ(textOf(w), "1a b22\r\nc333\r\n"); // Replace All was one step
    press(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(w), text);
    EXPECT_FALSE(w->differs());
}

TEST_F(FindBar_, ReplaceWithASelectionOverLinesStaysWithinIt) {
    PanelWindow* w = objectWindow();
    w->editor()->setBytes("x\nx\nx\nx\n");
    w->editor()->select(2, 6); // lines 2 and 3
    press(w, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(control<QCheckBox>(w, "selectionBox")->isChecked());
    EXPECT_TRUE(control<QLineEdit>(w, "findField")->text().isEmpty()) << "no pattern over lines";
    QTest::keyClicks(control<QLineEdit>(w, "findField"), "x");
    QTest::keyClicks(control<QLineEdit>(w, "replaceField"), "y");
    w->editor()->select(2, 6);
    bar(w)->replaceAll();
    EXPECT_EQ(textOf(w), "x\ny\ny\nx\n");
    EXPECT_EQ(selection(w), std::pair(2L, 6L));

    // A selection on one line is the pattern, and Replace All takes the whole text.
    w->editor()->select(0, 1);
    press(w, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(control<QLineEdit>(w, "findField")->text(), "x");
    EXPECT_FALSE(control<QCheckBox>(w, "selectionBox")->isChecked());
    bar(w)->replaceAll();
    EXPECT_EQ(textOf(w), "y\ny\ny\ny\n");
}

TEST_F(FindBar_, GoToLineTakesLineAndColumnAndRefusesOtherInput) {
    struct Case {
        const char* typed;
        bool taken;
        long line;
        long column;
    };
    const Case cases[] = {{"3", true, 3, 1},  {"2:3", true, 2, 3},  {" 2 , 2 ", true, 2, 2},
                          {"99", true, 4, 1}, {"1:99", true, 1, 4}, {"0", false, 0, 0},
                          {"x", false, 0, 0}, {"", false, 0, 0}};
    PanelWindow* w = scriptWindow();
    w->editor()->setBytes("日本語\nab\r\ncd\nlast");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w->editor()->goTo({1, 1});
        press(w, Qt::Key_G, Qt::ControlModifier);
        auto* field = control<QLineEdit>(w, "goToField");
        ASSERT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), "1"); // the caret's line, selected
        field->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(control<QToolBar>(w, "findToolBar")->isVisible(), !c.taken);
        if (c.taken) {
            EXPECT_EQ(w->editor()->caretPlace(), (TextArea::Place{c.line, c.column}));
            QCoreApplication::processEvents();
            EXPECT_EQ(control<QLabel>(w, "caretLabel")->text(),
                      QStringLiteral("%1 行, %2 列").arg(c.line).arg(c.column));
        } else {
            EXPECT_EQ(w->editor()->caretPlace(), (TextArea::Place{1, 1}));
            QTest::keyClick(field, Qt::Key_Escape);
        }
    }
}

TEST_F(FindBar_, LineNumbersByWindowKeptInThePanelsSettingsFile) {
    EXPECT_TRUE(scriptWindow()->editor()->lineNumbersShown());
    EXPECT_GT(scriptWindow()->editor()->marginWidth(0), 0);
    EXPECT_FALSE(objectWindow()->editor()->lineNumbersShown());
    EXPECT_EQ(objectWindow()->editor()->marginWidth(0), 0);
    EXPECT_TRUE(item(scriptWindow(), "lineNumbersAction")->isChecked());

    item(objectWindow(), "lineNumbersAction")->trigger();
    item(scriptWindow(), "lineNumbersAction")->trigger();
    EXPECT_TRUE(objectWindow()->editor()->lineNumbersShown());
    EXPECT_FALSE(scriptWindow()->editor()->lineNumbersShown());
    EXPECT_EQ(readBytes(progFile(PanelSettingsFileName)), "autorun=off\nnumbers=object\n");

    // The margin grows with the number of lines.
    const int narrow = objectWindow()->editor()->marginWidth(0);
    objectWindow()->editor()->setBytes(QByteArray(20000, '\n'));
    EXPECT_GT(objectWindow()->editor()->marginWidth(0), narrow);

    // The next start, as from a fresh process.
    app.reset();
    common = Common{};
    start();
    EXPECT_TRUE(objectWindow()->editor()->lineNumbersShown());
    EXPECT_FALSE(scriptWindow()->editor()->lineNumbersShown());
    EXPECT_FALSE(resultWindow()->editor()->lineNumbersShown());
}

} // namespace
