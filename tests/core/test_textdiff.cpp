#include "core/textdiff.h"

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
        {"same count aligns line by line", "abc\nx\nabd\n", "abd\nx\nabc\n",
         "~0>0 [2+1|2+1] ~2>2 [2+1|2+1] "},
        {"line inserted in the middle", "a\nb\nc\n", "a\nb\nNEW\nc\n", "+2 "},
        {"line inserted first", "a\nb\n", "z\na\nb\n", "+0 "},
        {"lines deleted", "a\nb\nc\nd\n", "a\nd\n", "-1@1 -2@1 "},
        {"last line deleted", "a\nb\n", "a\n", "-1@1 "},
        {"everything deleted", "a\nb\n", "", "-0@0 -1@0 "},
        {"removed then added pairs as changed", "a\nold\nc\nd\n", "a\nnew\nc\n",
         "~1>1 [0+3|0+3] -3@3 "},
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
    charDiff("aXbYc", "aZbWc", b, a, &plenty);
    EXPECT_EQ(a, (std::vector<ByteSpan>{{1, 1}, {3, 1}}));
    EXPECT_LT(plenty, 1000);
    b.clear();
    a.clear();
    qint64 none = 0;
    charDiff("aXbYc", "aZbWc", b, a, &none);
    EXPECT_EQ(a, (std::vector<ByteSpan>{{1, 3}}));
    EXPECT_EQ(b, (std::vector<ByteSpan>{{1, 3}}));
    EXPECT_EQ(none, 0);
}

} // namespace
