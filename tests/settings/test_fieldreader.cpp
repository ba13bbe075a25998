/*
 * Pins down how a settings file becomes text and how that text is split into fields and lines. The
 * reader tests run a FieldReader over strings and compare the values, the line number and the
 * line-ended flag after each read. The file tests call settingsFileText() on paths in a temporary
 * folder or on system files and look at both the text and the Failure: a missing file gives
 * neither, an unreadable one gives a failure alone, and one over the size limit gives both.
 */
#include "settings/fieldreader.h"

#include "printers.h"
#include "support/testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruvex;

namespace {

// Drains the reader, then checks that atEnd() agrees with the nullopt that stopped the loop. An
// empty field is a value and not the end, so the loop tests the optional and not the string.
QStringList allFields(const QString& text) {
    FieldReader r(text);
    QStringList out;
    while (std::optional<QString> f = r.next())
        out << *f;
    EXPECT_TRUE(r.atEnd());
    return out;
}

struct FieldCase {
    const char* name;
    QString text;
    QStringList fields;
};

TEST(FieldReader, SplitsByTheFieldRule) {
    // A separator ends the field before it and does not open one at the end of the text, so ",,"
    // is two empty fields and "a,b\r\n" is two fields, not three. Line ends separate fields as
    // commas do. A quote has its special meaning only as the first character after leading blanks.
    const std::vector<FieldCase> cases = {
        {"empty text", "", {}},
        {"commas", "a,b,c", {"a", "b", "c"}},
        {"final line end gives no extra field", "a,b\r\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\nc", {"a", "b", "c"}},
        {"LF", "a\nb\nc\n", {"a", "b", "c"}},
        {"lone CR", "a\rb\rc\r", {"a", "b", "c"}},
        {"LF then CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"blank line is one empty field", "a\r\n\r\nb", {"a", "", "b"}},
        {"blank lines LF", "\n\n", {"", ""}},
        {"empty fields between commas", ",,", {"", ""}},
        {"comma before line end", "a,\r\nb", {"a", "", "b"}},
        {"leading blanks skipped", "  a,\t b", {"a", "b"}},
        {"trailing blanks dropped", "a  ,b\t\r\n", {"a", "b"}},
        {"inner blanks kept", "sed -f scr obj > res", {"sed -f scr obj > res"}},
        {"quoted comma", "\"a,b\",c", {"a,b", "c"}},
        {"quoted blanks kept", "\"  a  \"", {"  a  "}},
        {"quote after leading blanks", "  \"x,y\"", {"x,y"}},
        {"quoted field over two lines", "\"a\r\nb\",c", {"a\r\nb", "c"}},
        {"empty quoted field", "\"\",x", {"", "x"}},
        {"text after closing quote dropped", "\"ab\"cd,e", {"ab", "e"}},
        {"text after closing quote to line end", "\"ab\" junk\nz", {"ab", "z"}},
        {"quote inside unquoted field kept",
         "grep \"com\" obj > res,x",
         {"grep \"com\" obj > res", "x"}},
        {"unterminated quote runs to end", "a,\"b,c\r\nd", {"a", "b,c\r\nd"}},
        {"lone quote", "\"", {""}},
        {"end of text ends field", "a,b", {"a", "b"}},
        {"only blanks", "   ", {""}},
        {"NUL and lone surrogate kept",
         QStringLiteral("a") + QChar(0) + QChar(0xDC80) + ",b",
         {QStringLiteral("a") + QChar(0) + QChar(0xDC80), "b"}},
        {"non-ASCII", "パターン,ＭＳ Ｐゴシック", {"パターン", "ＭＳ Ｐゴシック"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(allFields(c.text), c.fields) << c.name;
}

// After each field: the line the next read begins on and whether the field ended its line.
TEST(FieldReader, CountsLinesAsTheFieldsAreRead) {
    struct Step {
        QString field;
        int line;
        bool ended;
    };
    const struct {
        const char* name;
        QString text;
        std::vector<Step> steps;
    } cases[] = {
        {"line ends of every kind",
         "a,b\r\nc\rd\ne",
         {{"a", 1, false}, {"b", 2, true}, {"c", 3, true}, {"d", 4, true}, {"e", 4, true}}},
        {"blank lines", "\n\r\n\r", {{"", 2, true}, {"", 3, true}, {"", 4, true}}},
        {"line end inside quotes",
         "\"x\r\ny\",z\nw",
         {{"x\r\ny", 2, false}, {"z", 3, true}, {"w", 3, true}}},
        {"dropped text after a quote", "\"x\" junk\r\ny", {{"x", 2, true}, {"y", 2, true}}},
        {"unclosed quote", "a,\"b\nc\n", {{"a", 1, false}, {"b\nc\n", 3, true}}},
        {"comma at the end", "a,", {{"a", 1, false}}},
    };
    for (const auto& c : cases) {
        FieldReader r(c.text);
        EXPECT_EQ(r.line(), 1) << c.name;
        for (const Step& step : c.steps) {
            EXPECT_EQ(r.next(), step.field) << c.name;
            EXPECT_EQ(r.line(), step.line) << c.name << " after " << step.field;
            EXPECT_EQ(r.lineEnded(), step.ended) << c.name << " after " << step.field;
        }
        EXPECT_TRUE(r.atEnd()) << c.name;
    }
    FieldReader lines("x\r\ny\rz");
    lines.nextLine();
    EXPECT_EQ(lines.line(), 2);
    lines.nextLine();
    EXPECT_EQ(lines.line(), 3);
}

TEST(FieldReader, NextLineReadsWholeLinesAndMixesWithFields) {
    // The first line keeps its comma and quotes because nextLine() does not split. Once next() has
    // taken y and its comma, nextLine() gives just the rest of that line, z.
    FieldReader r("C:\\a, b \"q\"\r\n\nx\ry,z\n");
    EXPECT_EQ(r.nextLine(), "C:\\a, b \"q\"");
    EXPECT_EQ(r.nextLine(), "");
    EXPECT_EQ(r.nextLine(), "x");
    EXPECT_EQ(r.next(), "y");
    EXPECT_EQ(r.nextLine(), "z");
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.nextLine(), std::nullopt);
    EXPECT_EQ(r.next(), std::nullopt);
}

TEST(FieldReader, PathologicalTextIsReadInOnePass) {
    // Quadratic scanning would not finish on these within the test's timeout.
    const qsizetype n = 1'000'000;
    EXPECT_EQ(allFields(QString(n, u'"')).size(), 1); // all after the first pair is dropped
    // 333,333 repeats of an empty quoted field and its comma; the last comma opens no further
    // field.
    EXPECT_EQ(allFields(QStringLiteral("\"\",").repeated(n / 3)).size(), n / 3);
    EXPECT_EQ(allFields(QString(n, u',')).size(), n);
    EXPECT_EQ(allFields(QString(n, u' ')).size(), 1);
    EXPECT_EQ(allFields(QString(n, u'\r')).size(), n);
    EXPECT_EQ(allFields(QChar(u'"') + QString(n, u'x')).size(), 1);
    EXPECT_EQ(allFields(QString(n, u'x') + u'"').size(), 1);
}

class SettingsFileTextTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(SettingsFileTextTest, OnlyARegularFileCounts) {
    ASSERT_TRUE(dir.isValid());
    Failure failure;
    EXPECT_EQ(settingsFileText(path("missing"), &failure), std::nullopt);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_EQ(settingsFileText(path("folder"), &failure), std::nullopt);
    // An ordinary open of a FIFO for reading waits for a writer, and none comes here, so a mistake
    // would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(settingsFileText(path("fifo"), &failure), std::nullopt); // must not block
    EXPECT_EQ(settingsFileText("/dev/null", &failure), std::nullopt);
    EXPECT_FALSE(failure) << failure.reason.toStdString();

    test::writeBytes(path(".hidden"), "a,b\n");
    EXPECT_EQ(settingsFileText(path(".hidden"), &failure), "a,b\n");
}

TEST_F(SettingsFileTextTest, DecodesKeepingEveryByte) {
    // A byte order mark, one three-byte character and 0xFF, which is never valid in UTF-8. The
    // mark stays as U+FEFF until withoutByteOrderMark() drops it, and the bad byte becomes 0xDC00
    // + 0xFF = 0xDCFF.
    test::writeBytes(path("f"), "\xEF\xBB\xBF\xE3\x81\x82,\xFF\r\n");
    const std::optional<QString> text = settingsFileText(path("f"));
    EXPECT_EQ(text, QChar(0xFEFF) + QStringLiteral("あ,") + QChar(0xDCFF) + "\r\n");
    EXPECT_EQ(withoutByteOrderMark(text.value_or("")),
              QStringLiteral("あ,") + QChar(0xDCFF) + "\r\n");
}

TEST_F(SettingsFileTextTest, UnreadableFileGivesAMessage) {
    QString locked = path("locked");
    // Permission bits do not stop root from reading, so a file of mode 0 would not give the
    // failure wanted here.
    if (geteuid() == 0) {
        locked = "/proc/self/mem"; // a regular file whose first read fails, even for root
    } else {
        test::writeBytes(locked, "a\n");
        ASSERT_EQ(chmod(locked.toLocal8Bit().constData(), 0), 0);
    }
    Failure failure;
    EXPECT_EQ(settingsFileText(locked, &failure), std::nullopt);
    EXPECT_EQ(failure.kind, Failure::Kind::Read);
    EXPECT_EQ(failure.path, locked);
    EXPECT_FALSE(failure.reason.isEmpty());
}

TEST_F(SettingsFileTextTest, HugeFileKeepsTheWholeLinesOfItsBeginning) {
    // The x's and their line end take limit - 2 bytes, so the limit falls after "ab" in the next
    // line. That partial line is cut off, which leaves limit - 2 characters ending in the line
    // end.
    QByteArray bytes(SettingsFileLimit - 3, 'x');
    bytes += "\nabcdef\n";
    test::writeBytes(path("huge"), bytes);
    Failure failure;
    const std::optional<QString> text = settingsFileText(path("huge"), &failure);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), SettingsFileLimit - 2);
    EXPECT_TRUE(text->endsWith(u"x\n"));
    EXPECT_EQ(failure.kind, Failure::Kind::Truncated);
    EXPECT_EQ(failure.limit, SettingsFileLimit);
}

} // namespace
