/*
 * Runs textPrint on a recording surface and checks how text is split into lines and pages, where
 * headers stand and in which order the printer is driven. Body lines and headers are told apart by
 * font size alone, 10 against 8. On the default surface a line is 30 characters wide, the first
 * page holds four lines and later pages five, and many expected values rest on these numbers. The
 * tables feed parametrised tests, which use each case's name as the test name.
 */
#include "print/paginator.h"
#include "recordingsurface.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <tuple>

namespace ruvex {
namespace {

using test::RecordingSurface;

constexpr double TextSize = 10;
const QString A30(30, u'a'); // exactly the printable width of the default surface

void printText(RecordingSurface& s, const QString& text, const QString& title = "T") {
    textPrint(s, title, text, 1, "Mono", TextSize);
}

// bodyLines lines as "page|text", the CR LF every line carries checked and dropped.
QStringList bodyLines(const RecordingSurface& s) {
    QStringList lines;
    for (const auto& p : s.printed) {
        // The size is stored and read back unchanged, so comparing doubles exactly is sound here.
        // A body size equal to the header's would mix the two kinds.
        if (p.size != TextSize)
            continue;
        EXPECT_TRUE(p.text.endsWith("\r\n")) << p.text.toStdString();
        EXPECT_EQ(p.x, 15);
        lines << QString::number(p.page) + "|" + p.text.chopped(2);
    }
    return lines;
}

QList<RecordingSurface::Printed> headerLines(const RecordingSurface& s) {
    QList<RecordingSurface::Printed> headers;
    for (const auto& p : s.printed)
        if (p.size != TextSize)
            headers << p;
    return headers;
}

// There is no break after the last number, so n gives exactly n body lines.
QString numbered(int n) {
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QString::number(i);
    return lines.join("\r\n");
}

struct BodyCase {
    const char* name;
    QString text;
    QStringList lines;
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// case.
void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class BodyTest : public testing::TestWithParam<BodyCase> {};

TEST_P(BodyTest, OutputLines) {
    RecordingSurface s;
    // "W" is wider than the whole printable width of 30, so it fits on no line. The emoji is given
    // the width of its two halves, 2, so it measures the same alone and inside a text.
    s.widths.insert("W", 40);
    s.widths.insert(QString::fromUtf8("😀"), 2);
    printText(s, GetParam().text);
    EXPECT_EQ(bodyLines(s), GetParam().lines);
    EXPECT_EQ(s.ops.last(), "enddoc");
    EXPECT_EQ(s.ops.count("enddoc"), 1);
}

// The given characters stay at the end of the full line, past the printable width, and only "b"
// moves to the next.
QStringList hanging(const QString& c) {
    return {"1|" + A30 + c, "1|b"};
}

// CR LF and a lone CR end a line, while a lone LF is dropped and joins its neighbours. A break at
// the end gives one more empty line, even if that needs a new page. Fourteen lines split into 4, 5
// and 5. Certain commas, stops and spaces may hang past the edge; others, such as ";" or "・", are
// carried over. A character too wide for the area gets an empty line before it when it would begin
// a line, but not after "ab", which is simply ended first.
INSTANTIATE_TEST_SUITE_P(
    Paginator, BodyTest,
    testing::Values(BodyCase{"Empty", "", {"1|"}}, BodyCase{"OneLine", "abc", {"1|abc"}},
                    BodyCase{"TrailingBreak", "a\r\nb\r\n", {"1|a", "1|b", "1|"}},
                    BodyCase{"TrailingBreakAfterFullPage",
                             "1\r\n2\r\n3\r\n4\r\n",
                             {"1|1", "1|2", "1|3", "1|4", "2|"}},
                    BodyCase{"BlankLine", "a\r\n\r\nb", {"1|a", "1|", "1|b"}},
                    BodyCase{"LoneCr", "a\rb", {"1|a", "1|b"}},
                    BodyCase{"LoneLfDropped", "a\nb\nc", {"1|abc"}},
                    BodyCase{"FirstPageHoldsLinesPerPageLaterOneMore",
                             numbered(14),
                             {"1|1", "1|2", "1|3", "1|4", "2|5", "2|6", "2|7", "2|8", "2|9", "3|10",
                              "3|11", "3|12", "3|13", "3|14"}},
                    BodyCase{"ExactFit", A30, {"1|" + A30}},
                    BodyCase{"WrapByWidth", A30 + "bcd", {"1|" + A30, "1|bcd"}},
                    BodyCase{
                        "LfOnlyTextWrapsAsOneParagraph",
                        QString(20, u'a') + "\n" + QString(20, u'b'),
                        {"1|" + QString(20, u'a') + QString(10, u'b'), "1|" + QString(10, u'b')}},
                    BodyCase{"HangIdeographicComma", A30 + "、b", hanging("、")},
                    BodyCase{"HangFullwidthComma", A30 + "，b", hanging("，")},
                    BodyCase{"HangIdeographicStop", A30 + "。b", hanging("。")},
                    BodyCase{"HangFullwidthStop", A30 + "．b", hanging("．")},
                    BodyCase{"HangIdeographicSpace", A30 + "　b", hanging("　")},
                    BodyCase{"HangComma", A30 + ",b", hanging(",")},
                    BodyCase{"HangStop", A30 + ".b", hanging(".")},
                    BodyCase{"HangSpace", A30 + " b", hanging(" ")},
                    BodyCase{"RunOfHangingPastTheArea", A30 + ",. 、。b", hanging(",. 、。")},
                    BodyCase{"MiddleDotCarriedOver", A30 + "・b", {"1|" + A30, "1|・b"}},
                    BodyCase{"HalfwidthStopCarriedOver", A30 + "｡b", {"1|" + A30, "1|｡b"}},
                    BodyCase{"SemicolonCarriedOver", A30 + ";b", {"1|" + A30, "1|;b"}},
                    BodyCase{"TabCarriedOver", A30 + "\tb", {"1|" + A30, "1|\tb"}},
                    BodyCase{"HangingMayBeginLineAfterBreak", "a\r\n,b", {"1|a", "1|,b"}},
                    BodyCase{"WideFirstGetsEmptyLineBefore", "W", {"1|", "1|W"}},
                    BodyCase{"WideAloneThenNext", "Wab", {"1|", "1|W", "1|ab"}},
                    BodyCase{"WideAfterBreak", "a\r\nWb", {"1|a", "1|", "1|W", "1|b"}},
                    BodyCase{"WideInsideLine", "abW", {"1|ab", "1|W"}},
                    BodyCase{"WideThenHanging", "W,b", {"1|", "1|W,", "1|b"}},
                    BodyCase{"SurrogatePairKeptWhole",
                             QString(29, u'a') + QString::fromUtf8("😀"),
                             {"1|" + QString(29, u'a'), QString::fromUtf8("1|😀")}}),
    [](const auto& test) { return std::string(test.param.name); });

// The body starts at 20 and moves down by the probe height of 10. The first page stops at 50 after
// four lines, while later pages go on to 60 for a fifth.
TEST(Paginator, LinesMoveDownFromBodyTopOnEveryPage) {
    RecordingSurface s;
    printText(s, numbered(10));
    QList<double> ys;
    QList<int> pages;
    for (const auto& p : s.printed) {
        if (p.size == TextSize) {
            ys << p.y;
            pages << p.page;
        }
    }
    EXPECT_EQ(pages, (QList<int>{1, 1, 1, 1, 2, 2, 2, 2, 2, 3}));
    EXPECT_EQ(ys, (QList<double>{20, 30, 40, 50, 20, 30, 40, 50, 60, 20}));
}

// The header changes size, X and Y, so all three are set again before the body is printed. Its X
// is 60 - 5.6 - 15 = 39.4, where 5.6 is the width of seven characters at 8 pt.
TEST(Paginator, OperationOrder) {
    RecordingSurface s;
    textPrint(s, "T", "ab", 2, "Mono", 10);
    EXPECT_EQ(s.ops, (QStringList{"font Mono", "size 10", "scale mm", "copies 2", "x 15", "y 20",
                                  "quality -3", "size 8", "x 39.4", "y 10", "print T   (1)",
                                  "size 10", "y 20", "x 15", "print ab\r\n", "enddoc"}));
}

TEST(Paginator, PageBreakStartsPageWithHeaderThenBodyTop) {
    RecordingSurface s;
    printText(s, numbered(5));
    const qsizetype at = s.ops.indexOf("print 4\r\n");
    ASSERT_GE(at, 0);
    // After a page break Y is set to 20 twice, unlike on the first page. The list is compared
    // exactly, so dropping one of the calls fails the test.
    EXPECT_EQ(s.ops.mid(at + 1),
              (QStringList{"newpage", "size 8", "x 39.4", "y 10", "print T   (2)", "size 10",
                           "y 20", "y 20", "x 15", "print 5\r\n", "enddoc"}));
}

struct HeaderCase {
    const char* name;
    QString title;
    QString header; // page 1
    double x;
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, EndsFifteenMillimetresFromTheRightInReducedSize) {
    RecordingSurface s;
    // Five lines need a second page, which gives two headers. Both page numbers have one digit, so
    // the same X holds for both.
    printText(s, numbered(5), GetParam().title);
    const auto headers = headerLines(s);
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[0].text, GetParam().header);
    EXPECT_EQ(headers[1].text, GetParam().title + "   (2)");
    for (const auto& h : headers) {
        EXPECT_DOUBLE_EQ(h.x, GetParam().x);
        EXPECT_EQ(h.y, 10);
        EXPECT_DOUBLE_EQ(h.size, 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Paginator, HeaderTest,
                         testing::Values(HeaderCase{"Title", "T", "T   (1)", 60 - 7 * 0.8 - 15},
                                         HeaderCase{"EmptyTitle", "", "   (1)", 60 - 6 * 0.8 - 15},
                                         HeaderCase{"WiderThanAreaGoesNegative", QString(100, u'x'),
                                                    QString(100, u'x') + "   (1)",
                                                    60 - 106 * 0.8 - 15}),
                         [](const auto& test) { return std::string(test.param.name); });

// Surface height, height of one line, and the number of body lines expected on the first page.
struct PageCase {
    const char* name;
    double height;
    double probe;
    int linesPerPage;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class LinesPerPageTest : public testing::TestWithParam<PageCase> {};

TEST_P(LinesPerPageTest, BothOperandsRoundHalfToEven) {
    RecordingSurface s;
    s.height = GetParam().height;
    s.probeHeight = GetParam().probe;
    // Sixty lines are more than the largest expected page of 40, so the first page is always
    // filled to its limit.
    printText(s, numbered(60));
    EXPECT_EQ(bodyLines(s).filter(QRegularExpression("^1\\|")).size(), GetParam().linesPerPage);
}

// The height less 40 and the probe height are each rounded, then divided without remainder. A
// probe of 8.5 rounds to 8 and gives 40 / 8 = 5, where 9 would give 4. A height of 84.5 leaves
// 44.5, which rounds to 44, and 44 / 9 gives 4, where 45 would give 5. With a height of 45 only 5
// is left for lines of 10, so the first page carries just its header.
INSTANTIATE_TEST_SUITE_P(
    Paginator, LinesPerPageTest,
    testing::Values(PageCase{"Probe10", 80, 10, 4}, PageCase{"Probe8_4", 80, 8.4, 5},
                    PageCase{"Probe8_5", 80, 8.5, 5}, PageCase{"Probe9_5", 80, 9.5, 4},
                    PageCase{"Probe10_5", 80, 10.5, 4}, PageCase{"Probe0_6", 80, 0.6, 40},
                    PageCase{"Height44_5", 84.5, 9, 4}, PageCase{"Height45_5", 85.5, 9, 5},
                    PageCase{"NoRoomLeavesFirstPageEmpty", 45, 10, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// These heights round to 0, also 0.5, because halves go to the even number. The rounded height is
// the divisor for the lines per page, so printing must stop with an error before any text goes out
// or the document is ended.
TEST(Paginator, ProbeHeightRoundingToZeroFailsBeforePrinting) {
    for (double probe : {0.0, 0.4, 0.5, -0.3}) {
        RecordingSurface s;
        s.probeHeight = probe;
        EXPECT_THROW(printText(s, "abc"), PrintError) << probe;
        EXPECT_TRUE(s.printed.isEmpty()) << probe;
        EXPECT_FALSE(s.ops.contains("enddoc")) << probe;
    }
}

TEST(Paginator, CopiesPassedOn) {
    RecordingSurface once;
    textPrint(once, "T", numbered(12), 1, "Mono", 10);
    for (int copies : {3, 999}) {
        RecordingSurface s;
        textPrint(s, "T", numbered(12), qint16(copies), "Mono", 10);
        // The copies are left to the printer: the pages are laid out once, and the log differs
        // from that of a single copy only in the "copies" entry.
        QStringList expected = once.ops;
        expected.replace(expected.indexOf("copies 1"), "copies " + QString::number(copies));
        EXPECT_EQ(s.ops, expected) << copies;
    }
}

} // namespace
} // namespace ruvex
