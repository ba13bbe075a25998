#include "support/testutil.h"
#include "ui/editor/textarea.h"
#include "ui/editor/textareaaccessible.h"
#include "ui/editor/textareacomponent.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace ruvex {
namespace {

// The events as the platform's bridge takes them: a text event only from an interface that
// answers with a text (the bridge drops any other). On the offscreen platform only the area's
// own events come (there is no bridge for the component's to reach).
struct Heard {
    QAccessible::Event type;
    int offset;
    QString text;
};
std::vector<Heard>* heard = nullptr;
void hear(QAccessibleEvent* event) {
    if (!heard)
        return;
    QAccessibleInterface* face = event->accessibleInterface();
    switch (event->type()) {
    case QAccessible::TextInserted:
        if (face && face->textInterface()) {
            auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
            heard->push_back({e->type(), e->changePosition(), e->textInserted()});
        }
        break;
    case QAccessible::TextRemoved:
        if (face && face->textInterface()) {
            auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
            heard->push_back({e->type(), e->changePosition(), e->textRemoved()});
        }
        break;
    case QAccessible::TextCaretMoved:
        if (face && face->textInterface())
            heard->push_back({event->type(), face->textInterface()->cursorPosition(), {}});
        break;
    default:
        break;
    }
}

// An assistive tool listening for the test's length; the plain interface again after it.
class ToolListening {
public:
    ToolListening() {
        textAreaAccessibleInstall();
        textAreaAccessibleEventsTo(hear);
        QAccessible::setActive(true);
    }
    ~ToolListening() {
        QAccessible::setActive(false);
        textAreaAccessibleEventsTo(nullptr);
    }
};

// A line of `size` bytes, Japanese, ASCII and a character of four bytes mixed, so that the
// view's breaks fall beside characters of every length.
QByteArray longLine(qsizetype size) {
    QByteArray line;
    for (qsizetype i = 0; line.size() < size; ++i)
        line += i % 7 == 0    ? QByteArray("\xe6\x97\xa5")
                : i % 11 == 0 ? "\xf0\x9f\x98\x80"
                              : QByteArray(1, 'a' + i % 26);
    return line;
}

QAccessibleTextInterface* textOf(TextArea& area) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(componentOf(area));
    return face ? face->textInterface() : nullptr;
}

// The offsets a tool reads are the text's in UTF-16 units, as QString counts them: the breaks
// of a long line shown in pieces are not in them, a CR LF is two, a character of four bytes two,
// an invalid byte one.
TEST(TextAreaAccessible, OffsetsAreTheTextsInUtf16) {
    const ToolListening tool;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"CrLfAndJapanese", "ab\r\n\xe6\x97\xa5\xe6\x9c\xac\r\n\xf0\x9f\x98\x80x\r\nend"},
        {"LongLineInPieces", "first\r\n" + longLine(3 * ShownLineLimit + 123) + "\r\nlast\n"},
        {"TwoLongLines", longLine(ShownLineLimit + 5) + "\n" + longLine(2 * ShownLineLimit)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextArea area;
        area.setBytes(c.bytes);
        const QString whole = QString::fromUtf8(c.bytes);
        QAccessibleTextInterface* text = textOf(area);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->characterCount(), whole.size());
        EXPECT_EQ(text->text(0, -1), whole);
        // Every character boundary of the text, from its bytes' start: the caret, a selection
        // up to the end, the text from there, and back from an offset to the place.
        qsizetype step = std::max<qsizetype>(1, c.bytes.size() / 400);
        for (qsizetype p = 0; p <= c.bytes.size(); p += step) {
            while (p < c.bytes.size() && (static_cast<unsigned char>(c.bytes[p]) & 0xC0) == 0x80)
                ++p;
            const int offset = int(QString::fromUtf8(c.bytes.left(p)).size());
            area.select(p, c.bytes.size());
            ASSERT_EQ(text->cursorPosition(), whole.size()) << p;
            int start = -1, end = -1;
            text->selection(0, &start, &end);
            // No selection at the end: none is told.
            ASSERT_EQ(text->selectionCount(), p < c.bytes.size() ? 1 : 0);
            ASSERT_EQ(start, p < c.bytes.size() ? offset : 0) << p;
            ASSERT_EQ(end, p < c.bytes.size() ? whole.size() : 0) << p;
            int to = std::min<int>(offset + 40, int(whole.size()));
            to += to < whole.size() && whole[to].isLowSurrogate();
            ASSERT_EQ(text->text(offset, to), whole.mid(offset, to - offset)) << p;
            text->setCursorPosition(offset);
            ASSERT_EQ(area.selectedSpan().start, p) << p;
            ASSERT_EQ(text->cursorPosition(), offset) << p;
            // The character there, one or two units.
            if (offset < whole.size()) {
                const QString one =
                    text->textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
                ASSERT_EQ(start, offset);
                ASSERT_EQ(one, whole.mid(offset, end - offset));
                ASSERT_EQ(one.size(), whole[offset].isHighSurrogate() ? 2 : 1);
            }
        }
        // Lines as shown, one after the other from the start, make the whole text.
        QString lines;
        for (int offset = 0, start = 0, end = 0; offset < whole.size(); offset = end) {
            lines += text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
            ASSERT_EQ(start, offset);
            ASSERT_GT(end, start);
            ASSERT_LE(end - start, ShownLineLimit + 2);
        }
        EXPECT_EQ(lines, whole);
        // A paragraph is the text's whole line, pieces and all.
        const int inLast = int(whole.size()) - 2;
        int start = -1, end = -1;
        const QString paragraph =
            text->textAtOffset(inLast, QAccessible::ParagraphBoundary, &start, &end);
        const int lineStart = int(whole.lastIndexOf(QLatin1Char('\n'), inLast - 1)) + 1;
        EXPECT_EQ(start, lineStart);
        EXPECT_EQ(paragraph, whole.mid(lineStart, end - lineStart));
        EXPECT_EQ(end, whole.size());
    }
}

// Invalid bytes, NUL and non-characters count as the component counts them, so that offsets and
// the text given agree.
TEST(TextAreaAccessible, BytesCountAsTheComponentCountsThem) {
    const ToolListening tool;
    const QByteArray bytes[] = {
        "\xff\xfe ok \xe3\x81 \xed\xa0\x80 \xc0\x80\n",
        QByteArray("a\0b\0\n\0", 6),
        "\xef\xbf\xbe \xef\xbf\xbf \xf4\x90\x80\x80 \xf0\x8f\xbf\xbf \xf0\x9f\xbf\xbe \xe0\x9f\xbf",
        "\xe6\x97 \xf0\x9f\x98 \x80\x80\x80 \xc2",
    };
    for (const QByteArray& b : bytes) {
        SCOPED_TRACE(b.toHex().constData());
        TextArea area;
        area.setBytes(b);
        const long units = componentOf(area)->SendScintilla(
            QsciScintilla::SCI_COUNTCODEUNITS, 0UL,
            componentOf(area)->SendScintilla(QsciScintilla::SCI_GETLENGTH));
        const QString given = accessibleText(b);
        EXPECT_EQ(given.size(), units);
        QAccessibleTextInterface* text = textOf(area);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->characterCount(), units);
        EXPECT_EQ(text->text(0, -1), given);
        area.select(b.size(), b.size());
        EXPECT_EQ(text->cursorPosition(), units);
    }
}

// A typed key at the end of a long line shown in pieces, Backspace, and a Replace: each told
// once by the area in the text's offsets, and the caret after it.
TEST(TextAreaAccessible, ChangesAreToldInTheTextsOffsets) {
    std::vector<Heard> events;
    heard = &events;
    const ToolListening tool;
    TextArea area;
    const QByteArray bytes = "\xe6\x97\xa5\r\n" + longLine(2 * ShownLineLimit + 10);
    area.setBytes(bytes);
    area.show();
    area.setFocus();
    ASSERT_FALSE(area.shownBreaks().empty());
    const int end = int(QString::fromUtf8(bytes).size());
    QAccessibleTextInterface* text = textOf(area);
    ASSERT_NE(text, nullptr);
    area.select(bytes.size(), bytes.size());
    ruvex::test::drainEvents();

    const auto expectHeard = [&](const std::vector<Heard>& expected) {
        ASSERT_EQ(events.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(events[i].type, expected[i].type) << i;
            EXPECT_EQ(events[i].offset, expected[i].offset) << i;
            EXPECT_EQ(events[i].text, expected[i].text) << i;
        }
    };
    events.clear();
    QTest::keyClick(&area, Qt::Key_X);
    ruvex::test::drainEvents();
    expectHeard({{QAccessible::TextInserted, end, QStringLiteral("x")},
                 {QAccessible::TextCaretMoved, end + 1, {}}});
    EXPECT_EQ(text->characterCount(), end + 1);

    events.clear();
    QTest::keyClick(&area, Qt::Key_Backspace);
    ruvex::test::drainEvents();
    expectHeard({{QAccessible::TextRemoved, end, QStringLiteral("x")},
                 {QAccessible::TextCaretMoved, end, {}}});

    // The first line's Japanese character replaced: the component's own event (counted its
    // own way) does not reach the tool.
    events.clear();
    area.select(0, 3);
    ruvex::test::drainEvents();
    events.clear();
    area.replaceRange(0, 3, "\xf0\x9f\x98\x80");
    ruvex::test::drainEvents();
    ASSERT_GE(events.size(), 2U);
    expectHeard({{QAccessible::TextRemoved, 0, QString::fromUtf8("\xe6\x97\xa5")},
                 {QAccessible::TextInserted, 0, QString::fromUtf8("\xf0\x9f\x98\x80")},
                 {QAccessible::TextCaretMoved, text->cursorPosition(), {}}});
    EXPECT_EQ(text->text(0, -1), QString::fromUtf8(area.bytes().toByteArray()));
    heard = nullptr;
}

// The area is named after its window's part; with no tool it stays plain.
TEST(TextAreaAccessible, PlainWithoutATool) {
    TextArea area;
    area.setAccessibleName(QStringLiteral("スクリプト"));
    area.setBytes("abc");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(componentOf(area));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("スクリプト"));
    EXPECT_EQ(face->textInterface(), nullptr);
    const ToolListening tool;
    // The same interface answers once a tool listens.
    ASSERT_NE(face->textInterface(), nullptr);
    EXPECT_EQ(face->textInterface()->text(0, -1), QStringLiteral("abc"));
    // It is the focus widget's; the area around it is a pane that leaves the name to it.
    area.show();
    area.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return area.hasFocus(); }));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(QApplication::focusWidget()), face);
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(QAccessible::Name), QString());
    EXPECT_EQ(pane->textInterface(), nullptr);
}

} // namespace
} // namespace ruvex
