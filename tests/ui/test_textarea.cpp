#include "support/testutil.h"
#include "ui/textarea.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

struct Awkward {
    const char* name;
    QByteArray bytes;
};

const Awkward AwkwardTexts[] = {
    {"CrLf", "one\r\ntwo\r\n"},
    {"LoneCr", "one\rtwo\r"},
    {"Mixed", "a\r\nb\nc\rd\n\re"},
    {"NoFinalLineEnd", "last line without end"},
    {"InvalidUtf8", "\xff\xfe ok \xe3\x81 \xed\xa0\x80 \xc0\x80\n"},
    {"Nul", QByteArray("a\0b\0\n\0", 6)},
    {"Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\n\xf0\x9f\x98\x80"},
    {"Empty", ""},
};

// What goes in comes out, whether given at once or in pieces of every size.
TEST(TextArea, KeepsEveryByte) {
    TextArea area;
    for (const Awkward& t : AwkwardTexts) {
        SCOPED_TRACE(t.name);
        area.setBytes(t.bytes);
        EXPECT_EQ(area.bytes().toByteArray(), t.bytes);
        for (qsizetype piece : {1, 2, 3, 7}) {
            area.beginLoad(t.bytes.size());
            for (qsizetype at = 0; at < t.bytes.size(); at += piece)
                area.appendPiece(
                    QByteArrayView(t.bytes).sliced(at, std::min(piece, t.bytes.size() - at)));
            area.endLoad();
            EXPECT_EQ(area.bytes().toByteArray(), t.bytes) << piece;
        }
        EXPECT_FALSE(area.isUndoAvailable()) << "a load is not an edit to undo";
    }
}

// A typed line break takes the style of the text's first line end.
TEST(TextArea, TypedLineBreakTakesTheTextsStyle) {
    const struct {
        QByteArray text;
        QByteArray typed;
    } cases[] = {
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\rb\nc", "a\rb\nc\r"},
        {"a\nb\r\n", "a\nb\r\n\n"},
        {"no end", "no end\n"},
        {"", "\n"},
    };
    TextArea area;
    for (const auto& c : cases) {
        area.setBytes(c.text);
        area.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClick(&area, Qt::Key_Return);
        EXPECT_EQ(area.bytes().toByteArray(), c.typed) << c.text;
    }
}

TEST(TextArea, EolModeComesFromTheFirstLineEnd) {
    EXPECT_EQ(eolModeOf("a\r\nb\n"), QsciScintilla::EolWindows);
    EXPECT_EQ(eolModeOf("a\rb\r\n"), QsciScintilla::EolMac);
    EXPECT_EQ(eolModeOf("a\nb\r\n"), QsciScintilla::EolUnix);
    EXPECT_EQ(eolModeOf("none"), QsciScintilla::EolUnix);
    EXPECT_EQ(eolModeOf("ends in CR\r"), QsciScintilla::EolMac);
}

// Select All measures characters with a line break counting two, whatever its style.
TEST(TextArea, CountedLength) {
    const struct {
        QByteArray bytes;
        qsizetype n;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 4},
        {"a\nb", 4},
        {"a\rb", 4},
        {"\r\n\n\r", 6},
        {"\xe3\x81\x82", 1},     // one character of three bytes
        {"\xf0\x9f\x98\x80", 2}, // outside the BMP: two UTF-16 units, as a line edit counts
        {"\xff\xe3\x81", 3},     // stray and cut-off bytes count one each
        {QByteArray("\0x", 2), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countedLength(c.bytes), c.n) << c.bytes;
}

TEST(TextArea, WrapsSmallTextsOnly) {
    EXPECT_TRUE(wrapsByDefault("short\nlines\n"));
    EXPECT_TRUE(wrapsByDefault(QByteArray(WrapLineLimit, 'x')));
    EXPECT_FALSE(wrapsByDefault(QByteArray(WrapLineLimit + 1, 'x')));
    EXPECT_FALSE(wrapsByDefault(QByteArray(WrapLimit + 1, '\n')));
    EXPECT_TRUE(wrapsByDefault(QByteArray(WrapLimit, '\n')));

    TextArea area;
    area.setBytes(QByteArray(WrapLimit + 1, '\n'));
    EXPECT_FALSE(area.isWrapped());
    EXPECT_EQ(area.SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE),
              QsciScintillaBase::SC_WRAP_NONE);
    area.setBytes("small");
    EXPECT_TRUE(area.isWrapped());
    EXPECT_EQ(area.SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE),
              QsciScintillaBase::SC_WRAP_WORD);
}

// The placeholder is shown while the text is empty and is never part of it.
TEST(TextArea, PlaceholderIsNoContent) {
    TextArea area;
    area.resize(300, 200);
    area.show();
    area.setPlaceholder(QString::fromLatin1("(no data)"));
    const auto* label = area.viewport()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(area.byteLength(), 0);
    QTest::keyClicks(&area, "x");
    EXPECT_EQ(area.bytes().toByteArray(), "x");
    EXPECT_FALSE(label->isVisible());
    area.setBytes({});
    EXPECT_TRUE(label->isVisible());
    area.setPlaceholder(QString());
    EXPECT_FALSE(label->isVisible());
}

} // namespace
} // namespace ruvex
