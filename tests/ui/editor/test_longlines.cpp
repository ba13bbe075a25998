#include "support/testutil.h"
#include "ui/editor/shownbreaks.h"
#include "ui/editor/textarea.h"
#include "ui/editor/textareacomponent.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>
#include <random>

namespace ruvex {
namespace {

// Every piece of every line of the buffer, as the component shows them.
qsizetype longestShownLine(const TextArea& area) {
    qsizetype longest = 0;
    for (long line = 0; line < componentOf(area)->lines(); ++line)
        longest = std::max<qsizetype>(
            longest, componentOf(area)->SendScintilla(QsciScintilla::SCI_LINELENGTH,
                                                      static_cast<unsigned long>(line)));
    return longest;
}

// A line of `size` bytes, Japanese and ASCII mixed so that a cut could fall inside a character.
QByteArray longLine(qsizetype size, char seed = 'a') {
    QByteArray line;
    line.reserve(size + 3);
    for (qsizetype i = 0; line.size() < size; ++i)
        line += i % 5 == 0 ? QByteArray("\xe6\x97\xa5") : QByteArray(1, char(seed + i % 26));
    return line;
}

TEST(ShownBreaks, SplitsLongLinesOnlyBetweenCharacters) {
    const qsizetype limit = 16;
    const struct {
        const char* name;
        QByteArray text;
        qsizetype breaks;
    } cases[] = {
        {"Short", "abc\ndef\r\nghi\rjkl", 0},
        {"AtTheLimit", QByteArray(16, 'x') + "\n" + QByteArray(16, 'y'), 0},
        {"OneOver", QByteArray(17, 'x'), 1},
        {"LineEndsReset", QByteArray(15, 'x') + "\r" + QByteArray(15, 'y') + "\r\n", 0},
        {"Long", QByteArray(100, 'x') + "\n" + QByteArray(40, 'y'), 6 + 2},
        {"Japanese", longLine(200), -1},
        {"InvalidBytes", QByteArray(40, '\x80'), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (qsizetype piece : {qsizetype(1), qsizetype(7), c.text.size() + 1}) {
            ShownBreaks breaks;
            QByteArray shown;
            for (qsizetype at = 0; at < c.text.size(); at += piece) {
                const QByteArrayView part =
                    QByteArrayView(c.text).sliced(at, std::min(piece, c.text.size() - at));
                const QByteArray split = breaks.split(part, shown.size(), limit);
                shown += split.isEmpty() ? part.toByteArray() : split;
                breaks.appended(shown.size() - (split.isEmpty() ? part.size() : split.size()),
                                split.isEmpty() ? part.size() : split.size(), false);
            }
            EXPECT_TRUE(breaks.strip(shown) == c.text) << piece;
            if (c.breaks >= 0) {
                EXPECT_EQ(breaks.count(), c.breaks) << piece;
            }
            for (qsizetype b : breaks.positions()) {
                ASSERT_EQ(shown[b], '\n');
                // Never before a continuation byte of a valid character.
                if (c.name == std::string("Japanese")) {
                    EXPECT_NE(static_cast<unsigned char>(shown[b + 1]) & 0xC0, 0x80) << b;
                }
            }
            // Each piece within the limit and the rest of a character.
            qsizetype run = 0;
            for (char ch : shown) {
                run = ch == '\n' || ch == '\r' ? 0 : run + 1;
                EXPECT_LE(run, limit + 3);
            }
        }
    }
}

// A line of megabytes is shown in pieces the component lays out quickly; the text is the file's.
TEST(LongLines, AreShownInPiecesAndKeepEveryByte) {
    const QByteArray text = "first\r\n" + longLine(5 * ShownLineLimit / 2) + "\r\nlast";
    TextArea area;
    area.beginLoad(text.size());
    for (qsizetype at = 0; at < text.size(); at += 10000)
        area.appendPiece(
            QByteArrayView(text).sliced(at, std::min<qsizetype>(10000, text.size() - at)));
    area.endLoad();
    EXPECT_TRUE(area.bytes() == text);
    EXPECT_EQ(area.byteLength(), text.size());
    EXPECT_EQ(area.lineCount(), 3);
    EXPECT_GT(componentOf(area)->lines(), 3);
    EXPECT_LE(longestShownLine(area), ShownLineLimit + 3 + 2);
    // Lines of the text, not of the view.
    EXPECT_EQ(area.shownLine(2), componentOf(area)->lines() - 1);
    EXPECT_EQ(area.lineStart(2), text.lastIndexOf('\n') + 1);
    area.goTo({2, ShownLineLimit + 10});
    EXPECT_EQ(area.caretPlace(), (TextArea::Place{2, ShownLineLimit + 10}));
    area.goTo({3, 2});
    EXPECT_EQ(area.caretPlace(), (TextArea::Place{3, 2}));

    // The margin numbers the text's lines, each on its first piece.
    area.setLineNumbersShown(true);
    const auto number = [&](long line) {
        char shown[32] = {};
        const long n = componentOf(area)->SendScintilla(QsciScintilla::SCI_MARGINGETTEXT,
                                                        static_cast<unsigned long>(line), shown);
        return QByteArray(shown, int(std::clamp(n, 0L, 31L)));
    };
    EXPECT_EQ(componentOf(area)->marginType(0), QsciScintilla::TextMarginRightJustified);
    EXPECT_EQ(number(0), "1");
    EXPECT_EQ(number(1), "2");
    EXPECT_EQ(number(2), "");
    EXPECT_EQ(number(componentOf(area)->lines() - 1), "3");
    // While a profile's counts take the lines' texts, the margin numbers the buffer's lines.
    area.setMarginTextTaken(true);
    EXPECT_EQ(componentOf(area)->marginType(0), QsciScintilla::NumberMargin);
    area.setMarginTextTaken(false);
    EXPECT_EQ(number(componentOf(area)->lines() - 1), "3");

    // Copy takes the text's bytes, Select All the whole of it.
    area.select(3, text.size() - 2);
    EXPECT_TRUE(area.selectedBytes() == text.mid(3, text.size() - 5));
    area.copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().toUtf8() == text.mid(3, text.size() - 5));
    // Cut the same, and what stays is the text without them.
    area.select(10, 3 * ShownLineLimit);
    area.cut();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().toUtf8() ==
                text.mid(10, 3 * ShownLineLimit - 10));
    EXPECT_TRUE(area.bytes() == text.left(10) + text.mid(3 * ShownLineLimit));
}

// A long line pasted is shown in pieces too, and one Undo takes the paste back whole.
TEST(LongLines, APastedLongLineIsShownInPieces) {
    const QByteArray pasted = longLine(3 * ShownLineLimit, 'P');
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Ctrl+V" : "paste()");
        TextArea area;
        area.setBytes("ab\ncd");
        area.select(4, 4);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
        if (byKey)
            QTest::keyClick(&area, Qt::Key_V, Qt::ControlModifier);
        else
            area.paste();
        const QByteArray expected = "ab\nc" + pasted + "d";
        EXPECT_TRUE(area.bytes() == expected);
        EXPECT_GE(area.shownBreaks().count(), 2);
        EXPECT_LE(longestShownLine(area), ShownLineLimit + 3 + 1);
        area.undo();
        EXPECT_TRUE(area.bytes() == "ab\ncd");
        EXPECT_TRUE(area.shownBreaks().empty());
        area.redo();
        EXPECT_TRUE(area.bytes() == expected);
    }
}

// Backspace and Delete beside a break take the character beyond it, as they would without it.
TEST(LongLines, BackspaceAndDeleteTakeACharacterNotABreak) {
    const QByteArray text = QByteArray(ShownLineLimit + 100, 'x') + "yz";
    TextArea area;
    area.setBytes(text);
    ASSERT_EQ(area.shownBreaks().count(), 1);
    const qsizetype at = area.shownBreaks().positions()[0]; // the text's position too
    componentOf(area)->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION,
                                     static_cast<unsigned long>(at + 1));
    QTest::keyClick(&area, Qt::Key_Backspace);
    QByteArray expected = text;
    expected.remove(at - 1, 1);
    EXPECT_TRUE(area.bytes() == expected);
    componentOf(area)->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION,
                                     static_cast<unsigned long>(area.shownBreaks().positions()[0]));
    QTest::keyClick(&area, Qt::Key_Delete);
    expected.remove(at - 1, 1);
    EXPECT_TRUE(area.bytes() == expected);
    EXPECT_EQ(area.shownBreaks().count(), 1);
}

// Typing, deleting across breaks, replacing and loading over the text, then undoing and redoing
// all of it in any order: the text is at every step one the user had, never with a break in it.
TEST(LongLines, UndoAndRedoNeverTurnABreakIntoText) {
    std::mt19937 random(20261225);
    const QByteArray original = "head\n" + longLine(3 * ShownLineLimit) + "\n" +
                                longLine(ShownLineLimit + 7, 'A') + "\r\ntail";
    TextArea area;
    area.setBytes(original);
    ASSERT_GE(area.shownBreaks().count(), 3);
    std::vector<QByteArray> states{original};
    const auto pick = [&](qsizetype n) {
        return std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(n, 0))(random);
    };
    const auto edit = [&] {
        const qsizetype size = area.byteLength();
        const qsizetype at = pick(size);
        switch (pick(7)) {
        case 0:
            area.select(at, at);
            QTest::keyClicks(&area, QStringLiteral("k"));
            break;
        case 1:
            area.select(at, at);
            QTest::keyClick(&area, Qt::Key_Backspace);
            break;
        case 2:
            area.select(at, at);
            QTest::keyClick(&area, Qt::Key_Delete);
            break;
        case 3: {
            // A selection over several pieces.
            area.select(at, std::min(size, at + pick(2 * ShownLineLimit)));
            QTest::keyClick(&area, Qt::Key_Delete);
            break;
        }
        case 4:
            area.replaceRange(at, std::min(size, at + pick(ShownLineLimit)),
                              longLine(pick(2 * ShownLineLimit), 'K'));
            break;
        case 5:
            area.replaceText(pick(1) ? longLine(ShownLineLimit * 2, 'R') : QByteArray("short\n"));
            break;
        case 6:
            area.select(at, std::min(size, at + pick(100)));
            QGuiApplication::clipboard()->setText(
                QString::fromUtf8(longLine(pick(3 * ShownLineLimit), 'C')));
            area.paste();
            break;
        default: {
            const QByteArray loaded = "L\n" + longLine(ShownLineLimit + pick(1000), 'L');
            area.beginLoad(loaded.size(), TextArea::LoadHistory::Undoable);
            area.appendPiece(QByteArrayView(loaded).first(loaded.size() / 2));
            area.appendPiece(QByteArrayView(loaded).sliced(loaded.size() / 2));
            area.endLoad();
            break;
        }
        }
        return area.bytes().toByteArray();
    };
    const auto seenBefore = [&](const QByteArray& now) {
        return std::find(states.begin(), states.end(), now) != states.end();
    };
    QByteArray last;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 15; ++i)
            states.push_back(edit());
        last = area.bytes().toByteArray();
        // Back a few steps, and on from there.
        for (int i = 0; i < 5 && area.isUndoAvailable(); ++i) {
            area.undo();
            ASSERT_TRUE(seenBefore(area.bytes().toByteArray())) << round << " " << i;
        }
    }
    while (area.isUndoAvailable()) {
        area.undo();
        ASSERT_TRUE(seenBefore(area.bytes().toByteArray()));
    }
    EXPECT_TRUE(area.bytes() == original);
    while (area.isRedoAvailable()) {
        area.redo();
        ASSERT_TRUE(seenBefore(area.bytes().toByteArray()));
    }
    // The last edits, undone at the end, come back.
    EXPECT_TRUE(area.bytes() == last);
}

} // namespace
} // namespace ruvex
