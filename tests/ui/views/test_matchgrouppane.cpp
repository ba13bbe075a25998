// 一致と組: the matches of the expression at the script's caret, listed with their groups and
// marked in the object; a row chosen selects its match; the cap and its count; a refused script.
#include "ui/editor/textarea.h"
#include "ui/messages.h"
#include "ui/uitest.h"
#include "ui/views/matchgrouppane.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/scriptwindow.h"
#include "ui/windows/switchbar.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTableWidget>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class MatchGroups : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The tools' locale, which the pane matches in.
        qputenv("LC_ALL", "C.UTF-8");
        writeBytes(progFile("Ruvex.cfg"), "SED,sed -f scr obj > res,sed\n"
                                          "GREP,grep -i -f scr obj > res,grep\n"
                                          "GAWK,gawk -f scr obj > res,awk\n");
        start();
    }
    void TearDown() override {
        AppFixture::TearDown();
        qunsetenv("LC_ALL");
    }
    MatchGroupPane* pane() const { return objectWindow()->matchGroupPane(); }
    TextArea* script() const { return scriptWindow()->editor(); }
    TextArea* object() const { return objectWindow()->editor(); }
    QTableWidget* table() const { return pane()->table(); }
    void shown(const QByteArray& scriptBytes, const QByteArray& objectBytes, int language) {
        object()->setBytes(objectBytes);
        script()->setBytes(scriptBytes);
        scriptWindow()->setListIndex(language);
        objectWindow()->menuItem("matchGroupPaneAction")->trigger();
        ASSERT_TRUE(pane()->isVisible());
    }
    // The caret put at the place, and the pane's answer once it has matched.
    bool caretAt(long line, long column, const std::function<bool()>& answered) const {
        script()->goTo({line, column});
        return QTest::qWaitFor([&] { return pane()->idle() && answered(); }, 5000);
    }
    QString cellText(int row, int column) const {
        const QTableWidgetItem* item = table()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
};

// The switches are the language's options: with -E switched on the expression is extended, read
// at once with no edit, as the run reads it.
TEST_F(MatchGroups, FollowTheSwitches) {
    shown("s/(o)+/X/\n", "foo\n(o)+\n", 0);
    // Basic: the parentheses and the plus are characters of the text.
    ASSERT_TRUE(caretAt(1, 4, [&] { return table()->rowCount() == 1 && cellText(0, 0) == "2"; }))
        << cellText(0, 0).toStdString();
    EXPECT_EQ(table()->columnCount(), 3);
    QCheckBox* extended = scriptWindow()->switchBar()->findChild<QCheckBox*>("switch-E");
    ASSERT_NE(extended, nullptr);
    extended->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return pane()->idle() && table()->rowCount() == 2 && cellText(0, 0) == "1" &&
                   table()->columnCount() == 4;
        },
        5000))
        << cellText(0, 0).toStdString();
    EXPECT_EQ(cellText(0, 2), "oo");
    EXPECT_EQ(cellText(0, 3), "o");
    EXPECT_EQ(cellText(1, 0), "2");
    EXPECT_EQ(cellText(1, 2), "o");
    extended->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return pane()->idle() && table()->rowCount() == 1 && cellText(0, 0) == "2"; }, 5000));
}

TEST_F(MatchGroups, CaretOnAnExpressionListsAndMarksItsMatchesAndGroups) {
    const QByteArray text = "abc foo\r\nfoo bar\n日本 foo\nnone\n";
    shown("s/f\\(o\\)\\(o\\)/X/\n/bar$/d\np\n", text, 0);
    ASSERT_TRUE(caretAt(1, 4, [&] { return table()->rowCount() == 3; }));
    EXPECT_EQ(table()->columnCount(), 5);
    const char* rows[][5] = {
        {"1", "5", "foo", "o", "o"},
        {"2", "1", "foo", "o", "o"},
        {"3", "4", "foo", "o", "o"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(cellText(r, c), QString::fromUtf8(rows[r][c])) << r << "," << c;
    EXPECT_EQ(pane()->status(), matchGroupSummaryMessage(3, 2, false));
    // The whole match and each group in the object, each its own mark.
    const int whole = MatchGroupPane::indicatorOf(0), first = MatchGroupPane::indicatorOf(1),
              second = MatchGroupPane::indicatorOf(2);
    EXPECT_NE(whole, first);
    EXPECT_NE(first, second);
    EXPECT_NE(object()->indicatorValueAt(whole, 4), 0);
    EXPECT_NE(object()->indicatorValueAt(first, 5), 0);
    EXPECT_EQ(object()->indicatorValueAt(first, 6), 0);
    EXPECT_NE(object()->indicatorValueAt(second, 6), 0);
    EXPECT_EQ(object()->indicatorValueAt(whole, 3), 0);

    // The address on the next line: the CR LF line's CR stands before its end, so bar$ meets
    // only the LF line.
    ASSERT_TRUE(caretAt(2, 3, [&] { return table()->rowCount() == 1; }));
    EXPECT_EQ(cellText(0, 0), "2");
    EXPECT_EQ(cellText(0, 1), "5");
    EXPECT_EQ(object()->indicatorValueAt(first, 5), 0);
    // No expression under the caret.
    ASSERT_TRUE(caretAt(3, 1, [&] { return pane()->status() == matchGroupNoRegexMessage(); }));
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(object()->indicatorValueAt(whole, 4), 0);
}

TEST_F(MatchGroups, AChosenRowSelectsItsMatchInTheObject) {
    shown("FO*\n", "a foo\nFOOO fo\n", 1); // grep -i
    ASSERT_TRUE(caretAt(1, 2, [&] { return table()->rowCount() == 3; }));
    table()->selectRow(1);
    const TextArea::Span span = object()->selectedSpan();
    EXPECT_EQ(span.start, 6);
    EXPECT_EQ(span.end, 10);
    EXPECT_EQ(object()->selectedBytes(), "FOOO");
    table()->selectRow(2);
    EXPECT_EQ(object()->selectedBytes(), "fo");
}

TEST_F(MatchGroups, TheListStopsAtItsCapAndCountsTheRest) {
    const QByteArray text = QByteArray("xa ya\n").repeated(700);
    shown("{ n += gsub(/[xy](a)/, \"b\") }\n", text, 2);
    ASSERT_TRUE(caretAt(1, 18, [&] { return table()->rowCount() > 0; }));
    EXPECT_EQ(table()->rowCount(), int(MatchGroupPane::RowLimit));
    EXPECT_EQ(pane()->rest(), matchGroupRestMessage(400, false));
    EXPECT_EQ(pane()->status(), matchGroupSummaryMessage(1400, 1, false));
    EXPECT_EQ(cellText(999, 0), "500");
    EXPECT_EQ(cellText(999, 3), "a");
}

TEST_F(MatchGroups, ARefusedExpressionShowsItsPlaceInsteadOfAList) {
    shown("p\ns/a\\(b/c/\n", "ab\n", 0);
    const QString said = [&] {
        const QByteArray bytes = script()->bytes().toByteArray();
        const Explanation e = scriptExplain(bytes, QStringLiteral("sed -f scr obj > res"));
        return explainErrorMessage(e.error->line, e.error->column, e.error->explanation);
    }();
    ASSERT_TRUE(said.contains(QStringLiteral("2 行")));
    ASSERT_TRUE(caretAt(2, 4, [&] { return pane()->status() == said; }));
    EXPECT_EQ(table()->rowCount(), 0);
    // Mended: its matches.
    script()->setBytes("p\ns/a\\(b\\)/c/\n");
    ASSERT_TRUE(caretAt(2, 4, [&] { return table()->rowCount() == 1; }));
    EXPECT_EQ(cellText(0, 3), "b");
}

TEST_F(MatchGroups, AnEditOfTheObjectMatchesAgain) {
    shown("/o/p\n", "foo\n", 0);
    ASSERT_TRUE(caretAt(1, 2, [&] { return table()->rowCount() == 2; }));
    object()->setBytes("o\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane()->idle() && table()->rowCount() == 1; }, 5000));
}

} // namespace

namespace {

TEST_F(MatchGroups, AMatchUnderWayWhenTheObjectChangesIsNotShown) {
    shown("/a/p\n", QByteArray("a\n").repeated(100000), 0);
    ASSERT_TRUE(caretAt(1, 2, [&] { return table()->rowCount() > 0; }));
    // Matched again, and the text edited before that result can come in: the first shown is of
    // the new text.
    pane()->matchNow();
    QSignalSpy shownSpy(pane(), &MatchGroupPane::matchesShown);
    object()->setBytes("b\n");
    ASSERT_TRUE(shownSpy.wait(5000));
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(pane()->status(), matchGroupSummaryMessage(0, 0, false));
}

} // namespace
