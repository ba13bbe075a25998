#include "core/textdiff.h"
#include "support/testutil.h"
#include <QProcess>
#include <QTemporaryDir>

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>

using namespace ruvex;

namespace {

// A diff written out as one line per differing line: "~o>r [spans|spans]", "-o@r", "+r".
std::string render(const TextDiff& d) {
    std::string out;
    const auto spans = [](const std::vector<ByteSpan>& v) {
        std::string s;
        for (const ByteSpan& b : v)
            s += (s.empty() ? "" : ",") + std::to_string(b.start) + "+" + std::to_string(b.length);
        return s;
    };
    for (const LineDiff& l : d.lines) {
        if (l.change == LineChange::Changed)
            out += "~" + std::to_string(l.objectLine) + ">" + std::to_string(l.resultLine) + " [" +
                   spans(l.objectSpans) + "|" + spans(l.resultSpans) + "] ";
        else if (l.change == LineChange::Removed)
            out += "-" + std::to_string(l.objectLine) + "@" + std::to_string(l.resultLine) + " ";
        else
            out += "+" + std::to_string(l.resultLine) + " ";
    }
    return out;
}

struct DiffCase {
    const char* name;
    QByteArray object;
    QByteArray result;
    std::string expected;
};

TEST(TextDiff, InsertedDeletedAndChangedLines) {
    const DiffCase cases[] = {
        {"same text", "a\nb\n", "a\nb\n", ""},
        {"both empty", "", "", ""},
        // As many lines on both sides is no reason to pair them by position: the lines align.
        {"same count, a line moved", "abc\nx\nabd\n", "abd\nx\nabc\n", "-0@0 -1@0 +1 +2 "},
        {"same count, one deleted and one added", "apple\nplum\npear\nfig\n",
         "apple\npear\nadded line\nfig\n", "-1@1 +2 "},
        {"line inserted in the middle", "a\nb\nc\n", "a\nb\nNEW\nc\n", "+2 "},
        {"line inserted first", "a\nb\n", "z\na\nb\n", "+0 "},
        {"lines deleted", "a\nb\nc\nd\n", "a\nd\n", "-1@1 -2@1 "},
        {"last line deleted", "a\nb\n", "a\n", "-1@1 "},
        {"everything deleted", "a\nb\n", "", "-0@0 -1@0 "},
        // Only a line much like the one removed is that line changed.
        {"unlike lines are removed and added", "a\nold\nc\nd\n", "a\nnew\nc\n", "-1@1 +1 -3@3 "},
        {"a like line is changed", "a\nold line\nc\nd\n", "a\nold lime\nc\n",
         "~1>1 [6+1|6+1] -3@3 "},
        {"a removed run beside unrelated added ones", "k\nr1\nr2\nk\n", "k\nzzzzz\nk\n",
         "-1@1 -2@1 +1 "},
        {"against an empty result", "a\nb\n", "", "-0@0 -1@0 "},
        {"changed and inserted", "k\nhello\nk\n", "k\nhallo\nmore\nk\n", "~1>1 [1+1|1+1] +2 "},
        {"line end only", "a\r\nb\n", "a\nb\n", "~0>0 [1+1|] "},
        {"last line without line end", "a\nb", "a\nb\n", "~1>1 [|1+1] "},
        {"lone CR splits lines", "a\rb\rc\r", "a\rc\r", "-1@1 "},
        {"Japanese changes whole characters", "日本語\n", "日本人\n", "~0>0 [6+3|6+3] "},
        {"Japanese inserted within", "あい\n", "あかい\n", "~0>0 [|3+3] "},
        {"invalid byte counts one",
         "a\xff"
         "b\n",
         "a\xfe"
         "b\n",
         "~0>0 [1+1|1+1] "},
        {"invalid byte beside a character", "\xe3\x81\n", "\xe3\x81\x82\n", "~0>0 [0+2|0+3] "},
        {"scattered changes joined per run", "abcdef\n", "aXcdYf\n", "~0>0 [1+1,4+1|1+1,4+1] "},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TextDiff d = textDiff(c.object, c.result);
        EXPECT_EQ(render(d), c.expected);
        qsizetype changed = 0, added = 0, removed = 0;
        for (const LineDiff& l : d.lines)
            (l.change == LineChange::Changed ? changed
             : l.change == LineChange::Added ? added
                                             : removed)++;
        EXPECT_EQ(d.changed, changed);
        EXPECT_EQ(d.added, added);
        EXPECT_EQ(d.removed, removed);
    }
}

TEST(TextDiff, LineStartsFollowEveryLineEnd) {
    const struct {
        QByteArray text;
        std::vector<qsizetype> starts;
    } cases[] = {
        {"", {0}},           {"a", {0, 1}}, {"a\n", {0, 2}}, {"a\r\nb\rc\nd", {0, 3, 5, 7, 8}},
        {"\n\n", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(lineStarts(c.text), c.starts);
    }
}

// A long middle is not searched character by character: all of it differs.
TEST(TextDiff, LongLineMiddleIsOneSpan) {
    const QByteArray before = "<" + QByteArray(10000, 'a') + ">";
    const QByteArray after = "<" + QByteArray(10000, 'b') + ">";
    std::vector<ByteSpan> b, a;
    charDiff(before, after, b, a);
    EXPECT_EQ(b, (std::vector<ByteSpan>{{1, 10000}}));
    EXPECT_EQ(a, (std::vector<ByteSpan>{{1, 10000}}));
}

// Once the budget is spent, a middle is marked whole instead of searched.
TEST(TextDiff, SpentBudgetMarksTheMiddleWhole) {
    std::vector<ByteSpan> b, a;
    qint64 plenty = 1000;
    // Lengths apart: no change in place, an edit script is what tells it.
    charDiff("aXbYc", "aZZbWc", b, a, &plenty);
    EXPECT_EQ(b, (std::vector<ByteSpan>{{1, 1}, {3, 1}}));
    EXPECT_EQ(a, (std::vector<ByteSpan>{{1, 2}, {4, 1}}));
    EXPECT_LT(plenty, 1000);
    b.clear();
    a.clear();
    qint64 none = 0;
    charDiff("aXbYc", "aZZbWc", b, a, &none);
    EXPECT_EQ(b, (std::vector<ByteSpan>{{1, 3}}));
    EXPECT_EQ(a, (std::vector<ByteSpan>{{1, 4}}));
    EXPECT_EQ(none, 0);
    // In place, the differing runs need no budget.
    b.clear();
    a.clear();
    charDiff("aXbbYc", "aZbbWc", b, a, &none);
    EXPECT_EQ(a, (std::vector<ByteSpan>{{1, 1}, {4, 1}}));
}

// The lines added and removed agree with GNU diff's on the same two files: a changed line is
// one of each.
TEST(TextDiff, CountsAgreeWithGnuDiff) {
    const struct {
        const char* name;
        QByteArray object, result;
    } cases[] = {
        {"plum deleted, a line appended after the third", "apple\nbanana\nplum\ncherry\ndate\n",
         "apple\nbanana\ncherry\nadded line\ndate\n"},
        {"every line changed", "a1\na2\na3\na4\n", "A1\nA2\nA3\nA4\n"},
        {"moved block", "1\n2\n3\n4\n5\n6\n", "4\n5\n6\n1\n2\n3\n"},
        {"mixed", "x\ny\nz\nx\ny\nz\n", "x\nz\ny\nq\nx\nz\n"},
        // No line in both: the whole of each is the one edit.
        {"no line shared, fewer lines", "a1\na2\na3\n", "b1\nb2\n"},
        {"no line shared, more lines", "a\n", "b\nc\nd"},
        {"nothing to something", "", "x\ny\n"},
        {"something to nothing", "x\ny\n", ""},
        {"the same", "x\ny\n", "x\ny\n"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeBytes(dir.filePath("o"), c.object);
        test::writeBytes(dir.filePath("r"), c.result);
        QProcess diff;
        diff.start("diff", {dir.filePath("o"), dir.filePath("r")});
        ASSERT_TRUE(diff.waitForFinished(10000));
        qsizetype gnuRemoved = 0, gnuAdded = 0;
        for (const QByteArray& line : diff.readAllStandardOutput().split('\n')) {
            gnuRemoved += line.startsWith("< ");
            gnuAdded += line.startsWith("> ");
        }
        for (DiffSpans spans : {DiffSpans::All, DiffSpans::None}) {
            const TextDiff d = textDiff(c.object, c.result, spans);
            EXPECT_EQ(d.removed + d.changed, gnuRemoved);
            EXPECT_EQ(d.added + d.changed, gnuAdded);
        }
    }
}

// A line the diff leaves both removed and added, the same bytes out and in, is no changed line:
// a changed line always has something changed in it.
TEST(TextDiff, TheSameLineOutAndInIsNoChange) {
    const QByteArray object = "b\nc\nb\na\nb\n";
    const QByteArray result = "a\nb\nc\na\nb\na\n";
    const TextDiff d = textDiff(object, result);
    for (const LineDiff& l : d.lines) {
        if (l.change == LineChange::Changed) {
            EXPECT_TRUE(!l.objectSpans.empty() || !l.resultSpans.empty());
        }
    }
    const QByteArray fuzzed = QByteArray::fromBase64(
        "Yf8FCmIKY2EKCuYKtZcKYmFhCmIK9uZjCgpjYwrml6UKYgphCmIKYwpjCuaXpQpiCmEKYgpjCuaXCmLm");
    const TextDiff f = textDiff(QByteArrayView(fuzzed).first(fuzzed.size() / 2),
                                QByteArrayView(fuzzed).sliced(fuzzed.size() / 2));
    for (const LineDiff& l : f.lines) {
        if (l.change == LineChange::Changed) {
            EXPECT_TRUE(!l.objectSpans.empty() || !l.resultSpans.empty()) << l.objectLine;
        }
    }
}

} // namespace
