#include "ui/editor/shownbreaks.h"
#include "ui/editor/textarea.h"
#include "ui/editor/textareacomponent.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

// A long line shown in three pieces between CR LF lines, then enough short lines to scroll:
// text lines 0 "ab", 1 the long one, 2 "cd", 3.. "x", the last "ef".
constexpr int ShortLines = 200;
const long LastLine = 3 + ShortLines;

QByteArray marksText() {
    QByteArray longLine;
    for (qsizetype i = 0; longLine.size() < 5 * ShownLineLimit / 2; ++i)
        longLine += i % 5 == 0 ? QByteArray("\xe6\x97\xa5") : QByteArray(1, char('a' + i % 26));
    QByteArray text = "ab\r\n" + longLine + "\r\ncd\r\n";
    for (int i = 0; i < ShortLines; ++i)
        text += "x\r\n";
    return text + "ef";
}

// The buffer lines whose marker mask, margin text or annotation is not empty.
template <class Has> std::vector<long> bufferLinesWith(const TextArea& area, Has has) {
    std::vector<long> found;
    for (long line = 0; line < componentOf(area)->lines(); ++line)
        if (has(static_cast<unsigned long>(line)))
            found.push_back(line);
    return found;
}

TEST(TextAreaMarks, LandOnTheTextsLinesAndPositions) {
    const QByteArray text = marksText();
    TextArea area;
    area.setBytes(text);
    ASSERT_TRUE(area.bytes() == text);
    ASSERT_EQ(area.lineCount(), LastLine + 1);
    ASSERT_EQ(componentOf(area)->lines(), LastLine + 1 + 2); // the long line's two breaks
    constexpr int Note = 58;
    area.defineStyle({Note, QColor(0, 0, 0), QColor(255, 255, 255), area.font()});
    constexpr int Marker = 3;
    componentOf(area)->markerDefine(QsciScintilla::Background, Marker);
    constexpr int Indicator = 9;
    componentOf(area)->indicatorDefine(QsciScintilla::FullBoxIndicator, Indicator);

    const qsizetype longStart = 4;
    const qsizetype longEnd = text.indexOf('\r', longStart); // the long line's CR
    const struct {
        const char* name;
        long line;       // of the text
        long firstPiece; // the buffer's line that takes a marker and a margin text
        long lastPiece;  // the buffer's line an annotation goes under
        qsizetype start; // a span of the text marked by the indicator
        qsizetype length;
    } cases[] = {
        {"FirstLine", 0, 0, 0, 0, 2},
        {"SpanOverTheLineEnd", 0, 0, 0, 1, 4},
        {"LongLineAcrossABreak", 1, 1, 3, longStart + ShownLineLimit - 4, 20},
        {"LongLineUpToItsCrLf", 1, 1, 3, longEnd - 30, 32},
        {"AfterTheLongLine", 2, 4, 4, longEnd + 2, 2},
        {"LastLine", LastLine, LastLine + 2, LastLine + 2, text.size() - 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        area.markerDeleteAll(Marker);
        area.clearMarginText();
        area.clearAnnotations();
        area.clearIndicator(Indicator);

        const int handle = area.markLine(c.line, Marker);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(bufferLinesWith(area,
                                  [&](unsigned long l) {
                                      return componentOf(area)->SendScintilla(
                                                 QsciScintilla::SCI_MARKERGET, l) &
                                             (1 << Marker);
                                  }),
                  std::vector<long>{c.firstPiece});

        area.setLineMarginText(c.line, QStringLiteral("m"), Note);
        EXPECT_EQ(bufferLinesWith(area,
                                  [&](unsigned long l) {
                                      return componentOf(area)->SendScintilla(
                                                 QsciScintilla::SCI_MARGINGETTEXT, l,
                                                 static_cast<char*>(nullptr)) > 0;
                                  }),
                  std::vector<long>{c.firstPiece});

        const auto annotated = [&](unsigned long l) {
            return componentOf(area)->SendScintilla(QsciScintilla::SCI_ANNOTATIONGETTEXT, l,
                                                    static_cast<char*>(nullptr)) > 0;
        };
        area.annotateLine(c.line, QStringLiteral("plain"), Note);
        EXPECT_EQ(bufferLinesWith(area, annotated), std::vector<long>{c.lastPiece});
        EXPECT_EQ(area.lineAnnotation(c.line), QStringLiteral("plain"));
        area.clearAnnotations();
        area.annotateLine(c.line, QList<TextArea::StyledPiece>{{QStringLiteral("- "), Note},
                                                               {QStringLiteral("old"), 0}});
        EXPECT_EQ(bufferLinesWith(area, annotated), std::vector<long>{c.lastPiece});
        EXPECT_EQ(area.lineAnnotation(c.line), QStringLiteral("- old"));

        // The span's every position of the text, and none beside it.
        area.fillIndicator(Indicator, c.start, c.length);
        for (qsizetype at = std::max<qsizetype>(0, c.start - 3);
             at < std::min(text.size(), c.start + c.length + 3); ++at)
            EXPECT_EQ(area.indicatorValueAt(Indicator, at),
                      at >= c.start && at < c.start + c.length ? 1 : 0)
                << "at " << at;
        // In the buffer it covers the span's bytes and, within it, only the view's breaks.
        const long from = long(area.shownPosition(c.start));
        const long end = componentOf(area)->SendScintilla(
            QsciScintilla::SCI_INDICATOREND, static_cast<unsigned long>(Indicator), from);
        EXPECT_EQ(componentOf(area)->SendScintilla(QsciScintilla::SCI_INDICATORSTART,
                                                   static_cast<unsigned long>(Indicator), from),
                  from);
        EXPECT_TRUE(area.shownBreaks().strip(area.shownBytes(), from, end) ==
                    text.mid(c.start, c.length));

        EXPECT_EQ(area.lineAt(c.start), c.line);
    }
    // Each position's line is the text's, the long line's pieces and CR LFs counted right.
    const struct {
        qsizetype position;
        long line;
    } places[] = {{0, 0},
                  {3, 0}, // the LF of the first CR LF
                  {longStart, 1},
                  {longStart + ShownLineLimit + 1, 1},
                  {longEnd + 1, 1},
                  {longEnd + 2, 2},
                  {text.size(), LastLine}};
    for (const auto& p : places)
        EXPECT_EQ(area.lineAt(p.position), p.line) << "at " << p.position;

    // Styles by the text's positions: the byte after a break is the buffer's one past it.
    const qsizetype after = longStart + ShownLineLimit + 1;
    componentOf(area)->SendScintilla(QsciScintilla::SCI_STARTSTYLING,
                                     static_cast<unsigned long>(area.shownPosition(after)), 0L);
    componentOf(area)->SendScintilla(QsciScintilla::SCI_SETSTYLING, 1UL, long(Note));
    EXPECT_EQ(area.styleAt(after), Note);
    EXPECT_NE(area.styleAt(after - 1), Note);

    // The mouse resting on a buffer position is told as the text's line and position; off the
    // text, as a rest at no position only.
    QSignalSpy dwelt(&area, &TextArea::dwelling);
    QSignalSpy rested(&area, &TextArea::rested);
    for (const auto& p : places) {
        emit componentOf(area)->SCN_DWELLSTART(int(area.shownPosition(p.position)), 7, 9);
        ASSERT_EQ(dwelt.size(), 1) << "at " << p.position;
        EXPECT_EQ(dwelt.takeFirst().at(0).value<long>(), p.line) << "at " << p.position;
        ASSERT_EQ(rested.size(), 1) << "at " << p.position;
        const QList<QVariant> rest = rested.takeFirst();
        EXPECT_EQ(rest.at(0).value<qsizetype>(), p.position);
        EXPECT_EQ(rest.at(1).toPoint(), QPoint(7, 9));
    }
    emit componentOf(area)->SCN_DWELLSTART(-1, 7, 9);
    EXPECT_TRUE(dwelt.isEmpty());
    ASSERT_EQ(rested.size(), 1);
    EXPECT_EQ(rested.takeFirst().at(0).value<qsizetype>(), -1);
}

TEST(TextAreaMarks, ScrollAndVisibleLinesAreTheTexts) {
    TextArea area;
    area.setBytes(marksText());
    area.resize(400, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    for (const long line : {150L, LastLine, 2L, 1L, 0L}) {
        SCOPED_TRACE(line);
        area.scrollToLine(line);
        QApplication::processEvents();
        EXPECT_LE(area.firstVisibleTextLine(), line);
        EXPECT_GE(area.lastVisibleTextLine(), line);
        EXPECT_LE(area.lastVisibleTextLine(), LastLine);
    }
    area.scrollToLine(LastLine);
    QApplication::processEvents();
    EXPECT_GT(area.firstVisibleTextLine(), 2);
    // A span of the long line past its first piece comes into view with its line.
    area.scrollToRange(4 + 2 * ShownLineLimit + 8, 4 + 2 * ShownLineLimit + 9);
    QApplication::processEvents();
    EXPECT_LE(area.firstVisibleTextLine(), 1);
    EXPECT_GE(area.lastVisibleTextLine(), 1);
}

} // namespace
} // namespace ruvex
