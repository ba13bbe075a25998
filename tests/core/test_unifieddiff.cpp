#include "core/unifieddiff.h"

#include <QList>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

TEST(BytesEscaped, TellsEveryByteApart) {
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"plain text", "plain text"},
        {"a\\b", "a\\\\b"},
        {QByteArray("cr\r", 3), "cr\\r"},
        {"tab\t", "tab\\t"},
        {QByteArray("nul\0end", 7), "nul\\x00end"},
        {"\x7f\x1b", "\\x7f\\x1b"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"日本", "日本"},                    // whole UTF-8 characters stay
        {"\xe6\x97", "\\xe6\\x97"},          // a cut one does not
        {"\xc2\x85", "\\xc2\\x85"},          // a C1 control
        {"\xc0\xaf", "\\xc0\\xaf"},          // an overlong form
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // a surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesEscaped(c.in), c.out) << c.in.toHex().constData();
}

// The expected texts are GNU diff -u's, the file names aside.
TEST(UnifiedDiff, IsGnuDiffsTextEscaped) {
    const struct {
        QByteArray from;
        QByteArray to;
        QByteArray diff;
    } cases[] = {
        {"same\n", "same\n", ""},
        {"a\nb\nc\n", "a\nB\nc\n", "--- e\n+++ a\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n"},
        {"", "new\n", "--- e\n+++ a\n@@ -0,0 +1 @@\n+new\n"},
        {"old\n", "", "--- e\n+++ a\n@@ -1 +0,0 @@\n-old\n"},
        // A missing final line end, as diff says it.
        {"x\n", "x", "--- e\n+++ a\n@@ -1 +1 @@\n-x\n+x\n\\ No newline at end of file\n"},
        // CR LF, NUL and a byte that is not UTF-8.
        {QByteArray("l\r\nm\0\xff", 6), QByteArray("l\r\nm\0\xfe", 6),
         "--- e\n+++ a\n@@ -1,2 +1,2 @@\n l\\r\n-m\\x00\\xff\n\\ No newline at end of file\n"
         "+m\\x00\\xfe\n\\ No newline at end of file\n"},
        // Context of three lines, two hunks apart.
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n",
         "1\nX\n3\n4\n5\n6\n7\n8\n9\n10\n11\nY\n13\n14\n",
         "--- e\n+++ a\n@@ -1,5 +1,5 @@\n 1\n-2\n+X\n 3\n 4\n 5\n@@ -9,6 +9,6 @@\n 9\n 10\n"
         " 11\n-12\n+Y\n 13\n 14\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unifiedDiff(c.from, c.to, "e", "a", 40), c.diff) << c.diff.constData();
}

TEST(UnifiedDiff, KeepsToItsBoundAndSaysWhatItLeftOut) {
    QByteArray from, to;
    for (int i = 0; i < 100; ++i) {
        from += "line " + QByteArray::number(i) + '\n';
        to += "LINE " + QByteArray::number(i) + '\n';
    }
    // Two labels, one hunk header, 200 changed lines.
    const QByteArray diff = unifiedDiff(from, to, "e", "a", 40);
    const QList<QByteArray> lines = diff.split('\n');
    ASSERT_EQ(lines.size(), 41); // the last is the empty piece after the final line end
    EXPECT_EQ(lines[39], "[164 more lines]");
    EXPECT_EQ(lines[38], "-line 35");
    EXPECT_EQ(unifiedDiff(from, to, "e", "a", 1000).count('\n'), 203);
}

} // namespace
} // namespace ruvex
