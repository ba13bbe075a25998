// The explanations checked against the real tools: each claim about a construct is run through
// sed, grep or gawk on a text it must match and one it must not; the parts' places and texts;
// and the place of a refusal beside the tool's own.

#include "run/commandline.h"
#include "run/explain.h"
#include "support/testutil.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

// What a tool left behind: its exit status and both of its streams. A status of -1 means that it
// did not end by itself with a status, as after a signal, which keeps a crash apart from the
// statuses 0 to 255.
struct ToolOutput {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The template's command over the script and the object, in a folder of its own, as a run
// makes it (scr, obj and res expanded).
ToolOutput toolRun(const QString& commandTemplate, const QByteArray& script,
                   const QByteArray& object) {
    // The folder and its files go when this function returns; the output is read into memory
    // before that. Each call has a folder of its own, so no test sees the files of another.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    test::writeBytes(dir.filePath(QStringLiteral("Script.$$$")), script);
    test::writeBytes(dir.filePath(QStringLiteral("Object.$$$")), object);
    QProcess sh;
    sh.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The locale is fixed whatever the user's is, so that the tools see characters and not bytes,
    // as the explanations count them, and the character classes mean the same everywhere.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    sh.setProcessEnvironment(env);
    // commandLineMake gets the script as well as the template, since the template's com stands for
    // words taken from the script itself, as in "grep com obj".
    sh.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QString::fromUtf8(commandLineMake(commandTemplate, script))});
    // EXPECT and not ASSERT, because the function returns a value: after 20 seconds the test is
    // marked as failed and whatever came is still returned.
    EXPECT_TRUE(sh.waitForFinished(20000));
    return {sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1,
            sh.readAllStandardOutput(), sh.readAllStandardError()};
}

// The first part whose whole text is the given one, or null. Where a text occurs twice, as \y does
// in /\yfoo\y/, only the first is looked at, so a table row must choose its token with that in
// mind. The pointer leads into e and is good only as long as e is.
const ExplainPart* partOf(const Explanation& e, const QString& text) {
    for (const ExplainPart& p : e.parts)
        if (p.text == text)
            return &p;
    return nullptr;
}

// All parts and the error as lines of text, shown when a test fails. The text and the explanation
// go in by one call of arg: with a call for each, a "%1" inside the script's text would be taken
// for a place to fill.
QString listed(const Explanation& e) {
    QString out;
    for (const ExplainPart& p : e.parts)
        out += QStringLiteral("%1:%2-%3 %4  %5\n")
                   .arg(p.line)
                   .arg(p.first)
                   .arg(p.last)
                   .arg(p.text, p.explanation);
    if (e.error)
        out += QStringLiteral("error %1:%2 %3\n")
                   .arg(e.error->line)
                   .arg(e.error->column)
                   .arg(e.error->explanation);
    return out;
}

// A claim: in this dialect (the template, with the flags it gives) the token of the script
// says the key word, and the tool matches the first text and not the second.
struct Claim {
    // Also decides the dialect: the flags in it, such as -E or -i, change both what the tool does
    // and how the script is explained.
    const char* templ;
    const char* script;
    // Must be the whole text of one part, not a piece of it: a search for "a" does not find the
    // part "abc".
    const char* token;
    // A piece of the explanation, which is in Japanese; the rest of the sentence may change
    // without touching the table.
    const char* key;
    // The text without its last newline, which the test adds. It may hold several lines, for the
    // scripts that join them with N.
    const char* matching;
    // Should differ from the matching text in just the point claimed, so that a wrong reading of
    // the token would let it match.
    const char* notMatching;
};

// GoogleTest finds this by the type of its argument and uses it to show a failing row; without it
// the struct would be shown as raw bytes. The other tables below have theirs for the same reason.
void PrintTo(const Claim& c, std::ostream* os) {
    *os << c.templ << " | " << c.script << " | " << c.token;
}

// These templates leave out "> res", so the result comes to the standard output, where toolRun
// reads it. With -n sed prints only what the script's p prints, which makes any output a sign of a
// match.
constexpr auto SedBre = "sed -n -f scr obj";
constexpr auto SedEre = "sed -E -n -f scr obj";
constexpr auto GrepBre = "grep -f scr obj";
constexpr auto GrepEre = "grep -E -f scr obj";
constexpr auto Gawk = "gawk -f scr obj";

// Each row is tried from two sides: the explanation must say the key word, and the real tool must
// behave as that word says. A row thus fails when the explanation is wrong and also when the
// installed tool differs.
class ToolAgrees : public ::testing::TestWithParam<Claim> {};

TEST_P(ToolAgrees, WithTheExplanation) {
    const Claim& c = GetParam();
    const QString templ = QString::fromUtf8(c.templ);
    const QByteArray script = c.script;
    const Explanation e = scriptExplain(script, templ);
    // The checks after this one need the parts, so a script that is refused ends the test here,
    // with the list of what was read.
    ASSERT_FALSE(e.error) << listed(e).toStdString();
    const ExplainPart* part = partOf(e, QString::fromUtf8(c.token));
    ASSERT_NE(part, nullptr) << c.token << " not a part of\n" << listed(e).toStdString();
    EXPECT_TRUE(part->explanation.contains(QString::fromUtf8(c.key)))
        << part->explanation.toStdString() << " lacks " << c.key;
    const ToolOutput yes = toolRun(templ, script, QByteArray(c.matching) + '\n');
    // Both are asked for: output alone could come from a tool that failed later, and status 0
    // alone is also what sed and gawk give when nothing matched.
    EXPECT_TRUE(yes.status == 0 && !yes.out.isEmpty())
        << "the tool did not match " << c.matching << ": " << yes.err.toStdString();
    // No match is status 0 for sed and gawk but 1 for grep. Any other status, 2 or -1 say, is a
    // failure of the tool and must not pass for "did not match".
    const ToolOutput no = toolRun(templ, script, QByteArray(c.notMatching) + '\n');
    EXPECT_TRUE((no.status == 0 || no.status == 1) && no.out.isEmpty())
        << "the tool matched " << c.notMatching << ": " << no.out.toStdString()
        << no.err.toStdString();
}

// An upper bound only shows between fixed neighbours: in /^xa\{1,2\}b/ the text "xaaab" fails,
// while a bare a\{1,2\} would find its two a's inside "aaa". Scripts with N need two lines even in
// the text that must not match: on a single line N finds no next one and ends the script before
// the expression is tried, which is why the last row has "anb" and then "x". The rows for \` and
// \' with M differ on purpose between s and an address: in s they hold to the whole buffer, in an
// address they match at each line.
INSTANTIATE_TEST_SUITE_P(
    Basic, ToolAgrees,
    ::testing::Values(
        Claim{SedBre, "/a\\+b/p", "\\+", "1回以上", "aab", "b"},
        Claim{SedBre, "/a+b/p", "+", "そのもの", "a+b", "aab"},
        Claim{SedBre, "/xa\\?b/p", "\\?", "0回か1回", "xb", "xcb"},
        Claim{SedBre, "/a?b/p", "?", "そのもの", "a?b", "ab"},
        Claim{SedBre, "/a\\|b/p", "\\|", "どちらか", "b", "c"},
        Claim{SedBre, "/a|b/p", "|", "そのもの", "a|b", "a"},
        Claim{SedBre, "/\\(ab\\)\\1/p", "\\1", "後方参照", "abab", "abba"},
        Claim{SedBre, "/\\(ab\\)\\1/p", "\\(", "グループ 1", "abab", "ab"},
        Claim{SedBre, "/(ab)/p", "(", "そのもの", "(ab)", "ab"},
        Claim{SedBre, "/a\\{2\\}/p", "\\{2\\}", "ちょうど 2 回", "aa", "a"},
        Claim{SedBre, "/^xa\\{2,\\}$/p", "\\{2,\\}", "2 回以上", "xaaa", "xa"},
        Claim{SedBre, "/^xa\\{1,2\\}b/p", "\\{1,2\\}", "1 回以上 2 回以下", "xaab", "xaaab"},
        Claim{SedBre, "/a{2}/p", "{", "そのもの", "a{2}", "aa"},
        Claim{SedBre, "/^ab/p", "^", "行頭", "abc", "cab"},
        Claim{SedBre, "/a^b/p", "^", "そのもの", "a^b", "ab"},
        Claim{SedBre, "/ab$/p", "$", "行末", "cab", "abc"},
        Claim{SedBre, "/a$b/p", "$", "そのもの", "a$b", "ab"},
        Claim{SedBre, "/*a/p", "*", "そのもの", "*a", "a"},
        Claim{SedBre, "/bx*c/p", "*", "0回以上", "bc", "bac"},
        Claim{SedBre, "/\\(*\\)/p", "*", "そのもの", "*", "a"},
        Claim{SedBre, "/\\bfoo/p", "\\b", "境界", "a foo", "afoo"},
        Claim{SedBre, "/\\Bo/p", "\\B", "境界ではない", "fo", "o"},
        Claim{SedBre, "/\\<foo/p", "\\<", "単語の始まり", "a foo", "afoo"},
        Claim{SedBre, "/foo\\>/p", "\\>", "単語の終わり", "foo b", "foob"},
        Claim{SedBre, "/\\w/p", "\\w", "単語構成文字", "_", "-"},
        Claim{SedBre, "/\\W/p", "\\W", "以外", "-", "a_1"},
        Claim{SedBre, "/a\\sb/p", "\\s", "空白", "a b", "ab"},
        Claim{SedBre, "/\\S/p", "\\S", "空白文字以外", "a", " "},
        Claim{SedBre, "/[[:digit:]]/p", "[:digit:]", "数字", "a1", "ab"},
        Claim{SedBre, "/[[:alpha:]]/p", "[:alpha:]", "英字", "1a", "12"},
        Claim{SedBre, "/[[:upper:]]/p", "[:upper:]", "大文字", "aB", "ab"},
        Claim{SedBre, "/[[:space:]]/p", "[:space:]", "空白", "a b", "ab"},
        Claim{SedBre, "/[[:punct:]]/p", "[:punct:]", "記号", "a,", "ab"},
        Claim{SedBre, "/[^a-c]/p", "[^", "どれでもない", "d", "abc"},
        Claim{SedBre, "/[a-c]/p", "a-c", "範囲", "b", "d"},
        Claim{SedBre, "/[]x]/p", "]", "括弧式の文字", "]", "y"},
        Claim{SedBre, "/[[=e=]]/p", "[=e=]", "等価", "e", "f"},
        Claim{SedBre, "/[[.-.]]/p", "[.-.]", "照合要素", "-", "a"},
        Claim{SedBre, "/a.c/p", ".", "任意の1文字", "abc", "ac"},
        Claim{SedBre, "/a\\.c/p", "\\.", "そのもの", "a.c", "abc"},
        Claim{SedBre, "/a\\tb/p", "\\t", "タブ", "a\tb", "atb"},
        Claim{SedBre, "/abc/Ip", "abc", "区別しない", "ABC", "abd"},
        Claim{SedBre, "/abc/Ip", "I", "区別しない", "aBc", "ab"},
        Claim{SedBre, "N;/^b/Mp", "^", "各行の行頭", "a\nb", "a\nc"},
        Claim{SedBre, "N;/^b/p", "^", "行頭", "b\na", "a\nb"},
        Claim{SedBre, "N;/a$/Mp", "$", "各行の行末", "a\nb", "b\nc"},
        Claim{SedBre, "N;s/\\`b/X/M;/X/p", "\\`", "各行の行頭・行末には合わない", "b\nc", "a\nb"},
        Claim{SedBre, "N;s/a\\'/X/M;/X/p", "\\'", "各行の行頭・行末には合わない", "b\na", "a\nb"},
        Claim{SedBre, "N;/\\`b/Mp", "\\`", "アドレスでは M のとき各行の行頭", "a\nb", "a\nc"},
        Claim{SedBre, "N;/a\\'/Mp", "\\'", "アドレスでは M のとき各行の行頭・行末", "a\nb", "b\nc"},
        Claim{SedBre, "N;/a\\nb/p", "\\n", "改行", "a\nb", "anb\nx"}));

// The same spelling turns up with opposite meanings: a\+b matches "a+b" under sed -E and "aab"
// under plain grep. The token need not be the flag's own: for grep -x the word about the whole
// line is looked for on the "f" of fo*, and "foo bar" must fail although it starts with a match.
// In /x|^b/ and /a$|x/ the anchors stand beside a bar, in the middle of the expression, and still
// are anchors with -E.
INSTANTIATE_TEST_SUITE_P(
    Extended, ToolAgrees,
    ::testing::Values(Claim{SedEre, "/a+b/p", "+", "1回以上", "aab", "b"},
                      Claim{SedEre, "/xa?b/p", "?", "0回か1回", "xb", "xcb"},
                      Claim{SedEre, "/a|b/p", "|", "どちらか", "b", "c"},
                      Claim{SedEre, "/(ab)\\1/p", "(", "グループ 1", "abab", "abba"},
                      Claim{SedEre, "/(ab)\\1/p", "\\1", "後方参照", "abab", "abba"},
                      Claim{SedEre, "/a{2}/p", "{2}", "ちょうど 2 回", "aa", "a"},
                      Claim{SedEre, "/^xa{2,}$/p", "{2,}", "2 回以上", "xaa", "xa"},
                      Claim{SedEre, "/^a{,2}b/p", "{,2}", "2 回以下", "ab", "aaab"},
                      Claim{SedEre, "/a\\+b/p", "\\+", "そのもの", "a+b", "aab"},
                      Claim{SedEre, "/a\\|b/p", "\\|", "そのもの", "a|b", "a"},
                      Claim{SedEre, "/\\(a\\)/p", "\\(", "そのもの", "(a)", "a"},
                      Claim{SedEre, "/a\\{2\\}/p", "\\{", "そのもの", "a{2}", "aa"},
                      Claim{SedEre, "/x|^b/p", "^", "行頭", "bc", "cb"},
                      Claim{SedEre, "/a$|x/p", "$", "行末", "ca", "ac"},
                      Claim{SedEre, "/abc/Ip", "abc", "区別しない", "ABC", "abd"},
                      Claim{SedEre, "N;/^b/Mp", "^", "各行の行頭", "a\nb", "a\nc"},
                      Claim{GrepBre, "a\\+b", "\\+", "1回以上", "aab", "b"},
                      Claim{GrepBre, "a+b", "+", "そのもの", "a+b", "aab"},
                      Claim{GrepBre, "a\\|b", "\\|", "どちらか", "b", "c"},
                      Claim{GrepBre, "\\(a\\)\\1", "\\1", "後方参照", "aa", "ab"},
                      Claim{GrepBre, "a\\{2\\}", "\\{2\\}", "ちょうど 2 回", "aa", "a"},
                      Claim{GrepBre, "*a", "*", "そのもの", "*a", "a"},
                      // grep has no escapes of its own: \t is a "t" (sed's is a tab).
                      Claim{GrepBre, "a\\t", "\\t", "「t」そのもの", "at", "a\tb"},
                      Claim{GrepEre, "a+b", "+", "1回以上", "aab", "b"},
                      Claim{GrepEre, "a|b", "|", "どちらか", "b", "c"},
                      Claim{GrepEre, "a{", "{", "そのもの", "a{", "a"},
                      Claim{GrepEre, "a{2}", "{2}", "ちょうど 2 回", "aa", "a"},
                      Claim{GrepEre, "(a)\\1", "(", "グループ 1", "aa", "ab"},
                      Claim{GrepEre, "a\\+", "\\+", "そのもの", "a+", "aa"},
                      Claim{GrepEre, "a)", ")", "そのもの", "a)", "a"},
                      Claim{"grep -F -f scr obj", "a.b", "a.b", "固定文字列", "a.b", "axb"},
                      Claim{"grep -i -f scr obj", "abc", "abc", "区別しない", "ABC", "abd"},
                      Claim{"grep -i -f scr obj", "[[:lower:]]x", "[:lower:]", "区別しない", "Ax",
                            "1x"},
                      Claim{"grep -w -f scr obj", "foo", "foo", "単語全体", "a foo b", "foobar"},
                      Claim{"grep -x -f scr obj", "fo*", "f", "行全体", "foo", "foo bar"},
                      Claim{"grep -x -f scr obj", "a|b", "|", "そのもの", "a|b", "a"}));

// A pattern without an action prints the record, so output again means a match. In the rows with a
// string as the expression, the backslashes are read three times, by C++, by gawk's string and by
// its expression. gawk sees "a\\.b" in the first, which leaves a\.b and so a literal dot; in the
// next it sees "a\.b", which leaves a.b, and "axb" matches. The range row has no c in its text: a
// range that is never closed runs on to the end of the input.
INSTANTIATE_TEST_SUITE_P(
    Gawk, ToolAgrees,
    ::testing::Values(
        Claim{Gawk, "/a+b/", "+", "1回以上", "aab", "b"},
        Claim{Gawk, "/xa?b/", "?", "0回か1回", "xb", "xcb"},
        Claim{Gawk, "/a|b/", "|", "どちらか", "b", "c"},
        Claim{Gawk, "/(ab)+c/", "(", "グループ", "ababc", "ac"},
        Claim{Gawk, "/a{2}/", "{2}", "ちょうど 2 回", "aa", "a"},
        Claim{Gawk, "/a{/", "{", "そのもの", "a{", "a"},
        Claim{Gawk, "/\\yfoo\\y/", "\\y", "境界", "a foo", "afoo"},
        Claim{Gawk, "/\\Bo/", "\\B", "境界ではない", "fo", "o"},
        Claim{Gawk, "/\\<foo/", "\\<", "単語の始まり", "a foo", "afoo"},
        Claim{Gawk, "/foo\\>/", "\\>", "単語の終わり", "foo b", "foob"},
        Claim{Gawk, "/a\\sb/", "\\s", "空白", "a b", "ab"},
        Claim{Gawk, "/\\S/", "\\S", "空白文字以外", "a", " "},
        Claim{Gawk, "/\\w/", "\\w", "単語構成文字", "_", "-"},
        Claim{Gawk, "/\\W/", "\\W", "以外", "-", "a_1"},
        Claim{Gawk, "/\\`a/", "\\`", "対象全体の先頭", "ab", "ba"},
        Claim{Gawk, "/a\\'/", "\\'", "対象全体の末尾", "ba", "ab"},
        Claim{Gawk, "/a\\bc/", "\\b", "後退文字", "a\bc", "a c"},
        Claim{Gawk, "/[[:digit:]]/", "[:digit:]", "数字", "a1", "ab"},
        Claim{Gawk, "/[\\]]/", "\\]", "括弧式の文字", "]", "\\"},
        Claim{Gawk, "/a\\.c/", "\\.", "そのもの", "a.c", "abc"},
        Claim{Gawk, "/^ab$/", "^", "レコード）の先頭", "ab", "cab"},
        Claim{Gawk, "/^ab$/", "$", "レコード）の末尾", "ab", "abc"},
        // A record of two lines (RS empty: paragraphs): ^ does not match after its newline.
        Claim{Gawk, "BEGIN { RS = \"\" } /^b/", "^", "途中の改行のあとには合わない", "b\na",
              "a\nb"},
        Claim{Gawk, "/a\\/b/", "\\/", "そのもの", "a/b", "ab"},
        Claim{Gawk, "$0 ~ \"a\\\\.b\"", "\\\\.", "「.」そのもの", "a.b", "axb"},
        Claim{Gawk, "$0 ~ \"a\\.b\"", "\\.", "任意の1文字", "axb", "ab"},
        Claim{Gawk, "$0 ~ \"^a\"", "^", "先頭", "ab", "ba"},
        Claim{Gawk, "match($0, \"b+\")", "+", "1回以上", "abb", "a"},
        Claim{Gawk, "split($0, x, \"a|b\") > 1", "|", "どちらか", "xay", "xy"},
        Claim{Gawk, "BEGIN { IGNORECASE = 1 } /abc/", "IGNORECASE", "区別しない", "ABC", "abd"},
        // The program's other words, tried the same way: the pattern picks the record.
        Claim{Gawk, "$2 == \"x\"", "$2", "2 番目のフィールド", "a x", "x a"},
        Claim{Gawk, "NF == 2", "NF", "フィールドの数", "a b", "a"},
        Claim{Gawk, "BEGIN { FS = \":\" } $2 == \"b\"", "FS", "フィールド区切り", "a:b", "a b"},
        Claim{Gawk, "length($0) == 3", "length", "長さ", "abc", "ab"},
        Claim{Gawk, "index($0, \"b\") == 2", "index", "始まる位置", "ab", "ba"},
        Claim{Gawk, "toupper($0) == \"AB\"", "toupper", "大文字", "ab", "ac"},
        Claim{Gawk, "substr($0, 2, 1) == \"b\"", "substr", "部分文字列", "ab", "ba"},
        Claim{Gawk, "/a/, /c/", ",", "範囲パターン", "x\na\nb", "x\ny"},
        Claim{Gawk, "NR == 1 { next } { print }", "next", "次のレコード", "1\n2", "1"},
        Claim{Gawk, "$0 !~ /a/", "!~", "合わない", "b", "a"},
        Claim{Gawk, "{ sub(/a/, \"\"); if ($0 == \"b\") print }", "sub", "最初に合う部分", "ab",
              "aab"},
        Claim{Gawk, "{ n = gsub(/a/, \"\") } n == 2", "gsub", "すべて置換", "aab", "ab"},
        Claim{Gawk, "match($0, /b+/) && RSTART == 2", "RSTART", "開始位置", "abb", "bba"}));

// What sed makes of a command, a replacement, a flag or an address, as explained.
struct Substitution {
    // Run without -n, so sed prints each line at the end of its cycle and the whole output can be
    // compared.
    const char* script;
    // As in Claim, the whole text of a part; the first one counts if there are several.
    const char* token;
    const char* key;
    const char* input;
    // All that sed writes, without the last newline, which the test adds. An output that itself
    // ends in a newline, as in the row for G, therefore stands for an empty last line.
    const char* output;
};

void PrintTo(const Substitution& c, std::ostream* os) {
    *os << c.script << " | " << c.token;
}

// Here a match is not enough, as many commands move, add or drop lines: the exact output is the
// proof that the explanation of the token is right.
class SedCommandAgrees : public ::testing::TestWithParam<Substitution> {};

TEST_P(SedCommandAgrees, WithTheExplanation) {
    const Substitution& c = GetParam();
    const QString templ = QStringLiteral("sed -f scr obj");
    const Explanation e = scriptExplain(QByteArray(c.script), templ);
    ASSERT_FALSE(e.error) << listed(e).toStdString();
    const ExplainPart* part = partOf(e, QString::fromUtf8(c.token));
    ASSERT_NE(part, nullptr) << c.token << " not a part of\n" << listed(e).toStdString();
    EXPECT_TRUE(part->explanation.contains(QString::fromUtf8(c.key)))
        << part->explanation.toStdString() << " lacks " << c.key;
    const ToolOutput got = toolRun(templ, c.script, QByteArray(c.input) + '\n');
    // Compares the whole output, so a line too many fails as well as one that is missing. What sed
    // complained of is shown beside it.
    EXPECT_EQ(got.out, QByteArray(c.output) + '\n') << got.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sed, SedCommandAgrees,
    ::testing::Values(Substitution{"s/a/[&]/", "&", "全体", "xay", "x[a]y"},
                      Substitution{"s/a/[\\&]/", "\\&", "「&」そのもの", "xay", "x[&]y"},
                      Substitution{"s/\\(a\\)\\(b\\)/\\2\\1/", "\\2", "グループ 2", "ab", "ba"},
                      Substitution{"s/a.*/\\U&/", "\\U", "大文字", "bab", "bAB"},
                      Substitution{"s/.*/\\L&/", "\\L", "小文字", "AbC", "abc"},
                      Substitution{"s/b.*/\\u&/", "\\u", "次の1文字を大文字", "abc", "aBc"},
                      Substitution{"s/B.*/\\l&/", "\\l", "次の1文字を小文字", "aBC", "abC"},
                      Substitution{"s/\\(a\\)\\(b\\)/\\U\\1\\E\\2/", "\\E", "終える", "ab", "Ab"},
                      Substitution{"s/a/x\\ny/", "\\n", "改行", "a", "x\ny"},
                      Substitution{"s/a/b/g", "g", "すべて", "aa", "bb"},
                      Substitution{"s/a/b/2", "2", "2 番目", "aaa", "aba"},
                      Substitution{"s/a/b/2g", "2", "2 番目以降", "aaa", "abb"},
                      Substitution{"s/a/b/I", "I", "区別しない", "A", "b"},
                      Substitution{"s|a/b|c|", "a/b", "文字列「a/b」", "a/b", "c"},
                      Substitution{"y/abc/xyz/", "abc", "元の文字", "cab", "zxy"},
                      Substitution{"2,+1d", "+1", "1 行あと", "1\n2\n3\n4", "1\n4"},
                      Substitution{"0~2d", "0~2", "2 行ごと", "1\n2\n3\n4", "1\n3"},
                      Substitution{"0,/x/d", "0", "0,/正規表現/", "x\ny\nx", "y\nx"},
                      Substitution{"2,~4d", "~4", "4 の倍数", "1\n2\n3\n4\n5", "1\n5"},
                      Substitution{"$!d", "!", "合わない行", "1\n2", "2"},
                      Substitution{"=", "=", "行番号", "a", "1\na"},
                      Substitution{"G", "G", "改行とホールドスペース", "a", "a\n"},
                      Substitution{"1!G;h;$!d", "h", "ホールドスペースにコピー", "1\n2", "2\n1"},
                      Substitution{"x;G", "x", "入れ替える", "a", "\na"},
                      Substitution{"a\\\nx", "a", "あとに", "1", "1\nx"},
                      Substitution{"i foo", "i", "前に", "1", "foo\n1"},
                      Substitution{"1,2c bar", "c", "範囲全体", "1\n2\n3", "bar\n3"},
                      Substitution{"2q", "q", "出力をしてから終了", "1\n2\n3", "1\n2"},
                      Substitution{"2Q", "Q", "出力せずに終了", "1\n2\n3", "1"},
                      Substitution{"$!N;s/\\n/-/", "N", "次の行", "1\n2", "1-2"},
                      Substitution{"N;P;D", "P", "最初の改行まで", "1\n2\n3", "1\n2\n3"},
                      Substitution{":a;s/x//;ta", "t", "ラベルへ分岐", "axxb", "ab"},
                      Substitution{"s/x/y/;T;s/$/!/", "T", "成功していなければ", "x\nz", "y!\nz"},
                      Substitution{"/a/,/b/d", ",", "範囲", "1\na\n2\nb\n3", "1\n3"},
                      Substitution{"/A/Id", "I", "区別しない", "a\nb", "b"},
                      Substitution{"s/a/b/ g", "g", "すべて", "aa", "bb"},
                      Substitution{"s/a/b/\r\n", "s", "置換", "a", "b"},
                      Substitution{"/a/{b};s/^/x/", "b", "最後へ分岐", "a\nc", "a\nxc"},
                      Substitution{"b x s/^/y/;:x s/$/z/", "s", "置換", "a", "az"}));

// The parts of whole scripts: their places (characters) and texts, in order.
struct PartsCase {
    // Names the row in the messages, through PrintTo.
    const char* what;
    const char* templ;
    // A QByteArray, as the explanation reads bytes, while the places in parts count characters of
    // the decoded text.
    QByteArray script;
    QStringList parts; // "LINE:FIRST-LAST TEXT"
};

void PrintTo(const PartsCase& c, std::ostream* os) {
    *os << c.what;
}

// Pins down how whole scripts are cut up, with no tool run: the tests above look at one part of a
// script only and would not see a wrong place or a part too many.
class ExplainParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(ExplainParts, PlacesAndTexts) {
    const PartsCase& c = GetParam();
    const Explanation e = scriptExplain(c.script, QString::fromUtf8(c.templ));
    ASSERT_FALSE(e.error) << listed(e).toStdString();
    QStringList got;
    for (const ExplainPart& p : e.parts)
        got << QStringLiteral("%1:%2-%3 %4").arg(p.line).arg(p.first).arg(p.last).arg(p.text);
    // The lists are compared whole, so a missing part, an extra one and two in the wrong order all
    // fail.
    EXPECT_EQ(got, c.parts) << listed(e).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, ExplainParts,
    ::testing::Values(
        PartsCase{"sed range, s with groups and flags",
                  SedBre,
                  "2,/x/ s/\\(a\\)b*/[\\1]/2g ; $p",
                  {"1:1-1 2",   "1:2-2 ,",   "1:3-3 /",    "1:4-4 x",   "1:5-5 /",
                   "1:7-7 s",   "1:8-8 /",   "1:9-10 \\(", "1:11-11 a", "1:12-13 \\)",
                   "1:14-14 b", "1:15-15 *", "1:16-16 /",  "1:17-17 [", "1:18-19 \\1",
                   "1:20-20 ]", "1:21-21 /", "1:22-22 2",  "1:23-23 g", "1:25-25 ;",
                   "1:27-27 $", "1:28-28 p"}},
        PartsCase{"sed columns count characters, not bytes",
                  SedBre,
                  "s/日本/語/ # コメント",
                  {"1:1-1 s", "1:2-2 /", "1:3-4 日本", "1:5-5 /", "1:6-6 語", "1:7-7 /"}},
        PartsCase{"sed labels, a text over lines, a block",
                  SedBre,
                  ":top\n/x/{\n  a\\\n  one\\\n  two\n  b top\n}\n",
                  {"1:1-1 :", "1:2-4 top", "2:1-1 /", "2:2-2 x", "2:3-3 /", "2:4-4 {", "3:3-3 a",
                   "3:4-4 \\", "4:1-6   one\\", "5:1-5   two", "6:3-3 b", "6:5-7 top", "7:1-1 }"}},
        PartsCase{"sed -E reads the other dialect",
                  SedEre,
                  "s/(a|b)+/x/",
                  {"1:1-1 s", "1:2-2 /", "1:3-3 (", "1:4-4 a", "1:5-5 |", "1:6-6 b", "1:7-7 )",
                   "1:8-8 +", "1:9-9 /", "1:10-10 x", "1:11-11 /"}},
        PartsCase{"sed regex delimited otherwise",
                  SedBre,
                  "\\%a\\%b%d",
                  {"1:1-2 \\%", "1:3-6 a\\%b", "1:7-7 %", "1:8-8 d"}},
        PartsCase{"grep pattern lines",
                  GrepBre,
                  "ab*c\n^x\\{2\\}$\n",
                  {"1:1-1 a", "1:2-2 b", "1:3-3 *", "1:4-4 c", "2:1-1 ^", "2:2-2 x",
                   "2:3-7 \\{2\\}", "2:8-8 $"}},
        PartsCase{"grep words on the first line",
                  "grep com obj > res",
                  "-i -E 'a+|b' # note\nnot read\n",
                  {"1:1-1 -", "1:2-2 i", "1:4-4 -", "1:5-5 E", "1:7-7 '", "1:8-8 a", "1:9-9 +",
                   "1:10-10 |", "1:11-11 b", "1:12-12 '", "2:1-8 not read"}},
        PartsCase{"gawk rules",
                  Gawk,
                  "BEGIN { FS = \":\" }\n/^a/ { n++ }  # count\nEND { print n }\n",
                  {"1:1-5 BEGIN", "1:7-7 {", "1:9-10 FS", "1:12-12 =", "1:14-16 \":\"", "1:18-18 }",
                   "2:1-1 /", "2:2-2 ^", "2:3-3 a", "2:4-4 /", "2:6-6 {", "2:8-8 n", "2:9-10 ++",
                   "2:12-12 }", "3:1-3 END", "3:5-5 {", "3:7-11 print", "3:13-13 n", "3:15-15 }"}},
        PartsCase{"gawk dynamic regex and range",
                  Gawk,
                  "NR==2, $1 ~ \"x\\\\.\" { sub(/a/, \"b\") }",
                  {"1:1-2 NR",  "1:3-4 ==",    "1:5-5 2",       "1:6-6 ,",       "1:8-9 $1",
                   "1:11-11 ~", "1:13-13 \"",  "1:14-14 x",     "1:15-17 \\\\.", "1:18-18 \"",
                   "1:20-20 {", "1:22-24 sub", "1:25-25 (",     "1:26-26 /",     "1:27-27 a",
                   "1:28-28 /", "1:29-29 ,",   "1:31-33 \"b\"", "1:34-34 )",     "1:36-36 }"}}));

// A script without its expected parts: coverageCheck works out from the script alone what the
// parts must satisfy, so a new row needs nothing more.
struct CoverageCase {
    const char* templ;
    QByteArray script;
};

// Used twice: as it stands, where each script must be accepted, and then cut short or with a byte
// missing at every position. A row of 50 bytes thus gives 100 more scripts, so a row should bring
// in constructs the others lack.
const CoverageCase CoverageCases[] = {
    {SedBre, "#n\n1~3{s/[[:alpha:]]\\{2,\\}/<&>/gw out.txt\n}\n$!N;P;D # keep\n"},
    {SedBre, "/^#/d\ny/abc/xyz/;l 40;q5\n/a/I,+3!{=;G;h;x}\ni\\\n  text\\\n  more\n"},
    {SedEre, "s/(x+)(y?)/\\2\\1/3;T;s/a{2,3}/\\n/M\nr file.txt\nc\\\nchanged"},
    {GrepEre, "[[:digit:]]+\\.[0-9]{2}\n(foo|bar)\\b\n\\w+@\\w+\n"},
    {"grep -F -f scr obj", "a.b*c\n[x]\n"},
    {"grep -P -f scr obj", "\\d+(?=x)\n"},
    {"grep com obj", "-e 'a b' -ie \"c\\$d\" file # c\nx\n"},
    // A character whose bytes the shell's quotes split: its pieces are parts apart, none over
    // the quote between them.
    {"grep com obj", "'\xe6\x97'\xa5'\xe6\x9c\xac' -e a'\xe6\x97'\xa5 x\n"},
    {"grep -F com obj", "'\xe6\x97'\xa5'\xe6\x9c\xac'\n"},
    {"grep -P com obj", "'\xe6\x97'\xa5'\xe6\x9c\xac'\n"},
    // An option letter beyond ASCII is one part, as is a stray byte after it.
    {"grep com obj", "-\xd6\xaa\x87i 'a'\n"},
    // A newline escaped in s's regular expression: one part, its two bytes.
    {SedBre, "s/a\\\nb/x/\n"},
    // A continued line's backslash.
    {Gawk, "BEGIN { x = 1 + \\\n  2 }\n"},
    {Gawk, "function max(a, b) { return a > b ? a : b }\n"
           "BEGINFILE { n = 0 }  # each file\n"
           "$2 !~ /^[0-9]+$/ && NF > 3 {\n"
           "  for (i = 1; i <= NF; i++) a[$i]++\n"
           "  if (length($0) > 80) { print substr($0, 1, 80) >> \"long\" } else print\n"
           "  while ((\"date\" | getline d) > 0) close(\"date\")\n"
           "  gsub(\"[\\\\t ]+\", \" \"); printf(\"%s\\n\", toupper($1))\n"
           "}\n"
           "ENDFILE { print FILENAME, FNR, max(NR, 1) }\n"
           "END { for (k in a) delete a[k]; exit 1 }\n"},
};

// Every character that is neither blank nor in a comment is in exactly one part, in order.
void coverageCheck(const Explanation& e, const QByteArray& script) {
    // Bytes that are not UTF-8 become replacement characters here, and the places of the parts are
    // checked against this decoded text. A newline at the end of the script gives one more line,
    // an empty one.
    const QStringList lines = QString::fromUtf8(script).split(u'\n');
    // For each character, the number of parts that lie over it; it must come out as 1, or as 0 for
    // blanks and comments.
    std::vector<std::vector<int>> covered(std::size_t(lines.size()));
    for (qsizetype l = 0; l < lines.size(); ++l)
        covered[std::size_t(l)].assign(std::size_t(lines[l].size()), 0);
    // 0 lies before the first possible place, as lines and columns start at 1.
    int lastLine = 0, lastColumn = 0;
    for (const ExplainPart& p : e.parts) {
        // A part has to begin on a later line than the one before it, or on the same line past its
        // last column. This rules out parts that overlap or stand twice, and it also keeps p.line
        // from being 0 where it is used as an index below.
        ASSERT_TRUE(p.line > lastLine || (p.line == lastLine && p.first > lastColumn))
            << "out of order: " << listed(e).toStdString();
        lastLine = p.line;
        lastColumn = p.last;
        // ASSERT, because the columns index the counts below; a part that runs past its line must
        // end the check here.
        ASSERT_LE(p.first, p.last);
        const QString& line = lines[p.line - 1];
        ASSERT_LE(p.last, line.size());
        // From places that count from 1 and include the end to a start and a length: a part at 3-4
        // is mid(2, 2).
        EXPECT_EQ(line.mid(p.first - 1, p.last - p.first + 1), p.text);
        for (int k = p.first; k <= p.last; ++k)
            ++covered[std::size_t(p.line - 1)][std::size_t(k - 1)];
    }
    // The second pass looks for what no part covers. In each line the first such character that is
    // not a blank must begin a comment.
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QString& line = lines[l];
        for (qsizetype k = 0; k < line.size(); ++k) {
            const int n = covered[std::size_t(l)][std::size_t(k)];
            EXPECT_LE(n, 1) << "overlap at " << l + 1 << ":" << k + 1;
            if (n == 1 || line[k].isSpace())
                continue;
            // Uncovered: a comment from here to the line's end.
            EXPECT_EQ(line[k], u'#')
                << script.toStdString() << " at " << l + 1 << ":" << k + 1 << "\n"
                << listed(e).toStdString();
            // A comment runs to the end of its line, so no part may lie anywhere after the #. This
            // catches a # that belongs to an expression but was left out, when parts follow it.
            bool rest = true;
            for (qsizetype m = k; m < line.size(); ++m)
                rest = rest && covered[std::size_t(l)][std::size_t(m)] == 0;
            EXPECT_TRUE(rest) << "a part after a comment at " << l + 1 << ":" << k + 1;
            // The rest of the line is the comment, whose letters would otherwise each be taken for
            // a missing #.
            break;
        }
    }
}

// The scripts here are all valid, so a refusal is a failure in itself; only then is the cutting up
// checked.
TEST(ExplainCoverage, EveryCharacterOnce) {
    for (const CoverageCase& c : CoverageCases) {
        const Explanation e = scriptExplain(c.script, QString::fromUtf8(c.templ));
        ASSERT_FALSE(e.error) << c.script.toStdString() << "\n" << listed(e).toStdString();
        coverageCheck(e, c.script);
    }
}

// Half-typed scripts (every prefix) and scripts with a byte left out: each is explained whole
// or refused at a place inside it, never read past its end.
TEST(ExplainCoverage, EveryPrefixAndOmission) {
    for (const CoverageCase& c : CoverageCases) {
        const QString templ = QString::fromUtf8(c.templ);
        // k counts bytes, so a cut can fall inside a character of several bytes. The prefixes
        // start with the empty script, and the whole script is left to the test above.
        for (qsizetype k = 0; k < c.script.size(); ++k) {
            // The first is the script's first k bytes, the second the script without byte k.
            // remove changes the array it is called on, so it works on a copy. With "ab" and k = 1
            // the two are "a" and "a".
            for (const QByteArray& script :
                 {c.script.first(k), QByteArray(c.script).remove(k, 1)}) {
                const Explanation e = scriptExplain(script, templ);
                // Leaving out a byte often gives another valid script. It must then be covered as
                // fully as any other, so accepting it carelessly does not pass.
                if (!e.error) {
                    coverageCheck(e, script);
                    continue;
                }
                const QStringList lines = QString::fromUtf8(script).split(u'\n');
                // The two ASSERTs keep the line within bounds before it is used as an index for
                // the column's check.
                ASSERT_GE(e.error->line, 1) << script.toStdString();
                ASSERT_LE(e.error->line, lines.size()) << script.toStdString();
                EXPECT_GE(e.error->column, 1) << script.toStdString();
                // One past the end is allowed, as that is where something lacking would have
                // stood: on a line of 5 characters the column may be 6.
                EXPECT_LE(e.error->column, lines[e.error->line - 1].size() + 1)
                    << script.toStdString();
                EXPECT_FALSE(e.error->explanation.isEmpty());
            }
        }
    }
}

// A script the tool refuses: the place and the reason, and the tool's own line (and column
// where the tool gives one the same way) beside it.
struct Refusal {
    // Works as in Claim. toolPlace swaps the object in it for /dev/null or, for gawk, replaces the
    // whole command.
    const char* templ;
    QByteArray script;
    // Counted from 1, and the same line the tool names, whenever it names one.
    int line;
    // Counted from 1 in characters. It is compared with the tool's own only if toolColumn is set.
    int column;
    // A piece of the reason given, enough to tell this refusal from another at the same place.
    const char* key;
    bool toolColumn; // the tool counts its column as this does
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.templ << " | " << c.script.toStdString();
}

// The explanation must refuse what the tool refuses, at the stated place and for the stated
// reason; the tool is then asked itself, so that the table cannot drift away from it.
class ExplainRefuses : public ::testing::TestWithParam<Refusal> {};

// The tool's complaint: the line (and column) it names, 0 when it names none.
std::pair<int, int> toolPlace(const QString& templ, const QByteArray& script) {
    const bool awk = templ.startsWith(QLatin1String("gawk"));
    // gawk parses and pretty-prints without running; sed -n reads the whole script first.
    const QString check = awk ? QStringLiteral("gawk --pretty-print=/dev/null -f scr")
                              : QString(templ).replace(QLatin1String(" -f scr obj"),
                                                       QLatin1String(" -f scr /dev/null"));
    // The object is empty: the complaint has to come from reading the script and not from any
    // input.
    const ToolOutput out = toolRun(check, script, QByteArray());
    EXPECT_NE(out.status, 0) << "the tool took " << script.toStdString();
    const QString err = QString::fromUtf8(out.err);
    if (awk) {
        // Takes in every line of gawk's complaint that carries a place: group 2 is the line number
        // and group 3 what follows the place. gawk prints the source line first and then, after
        // the same prefix, a caret under the spot.
        const QRegularExpression place(QStringLiteral("^(gawk: [^:]*:(\\d+): )(.*)$"),
                                       QRegularExpression::MultilineOption);
        // 0 stands for a place that was not named; the callers rely on it, as real lines and
        // columns start at 1.
        int line = 0, column = 0;
        auto it = place.globalMatch(err);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            line = m.captured(2).toInt();
            // The caret's index in group 3 is its column less one, as the prefix is cut off: at
            // index 12 it means column 13. Only blanks may come before it, or a ^ in the quoted
            // source line, as in /^a/, would be taken for the pointer.
            const qsizetype caret = m.captured(3).indexOf(u'^');
            if (caret >= 0 && m.captured(3).left(caret).trimmed().isEmpty()) {
                column = int(caret) + 1;
                break;
            }
        }
        return {line, column};
    }
    const QRegularExpressionMatch file =
        QRegularExpression(QStringLiteral("line (\\d+):")).match(err);
    return {file.hasMatch() ? file.captured(1).toInt() : 0, 0};
}

TEST_P(ExplainRefuses, WhereTheToolDoes) {
    const Refusal& c = GetParam();
    const QString templ = QString::fromUtf8(c.templ);
    const Explanation e = scriptExplain(c.script, templ);
    // ASSERT, since the lines below read the error, which is not there if the script was accepted.
    ASSERT_TRUE(e.error) << listed(e).toStdString();
    EXPECT_EQ(e.error->line, c.line) << e.error->explanation.toStdString();
    EXPECT_EQ(e.error->column, c.column) << e.error->explanation.toStdString();
    EXPECT_TRUE(e.error->explanation.contains(QString::fromUtf8(c.key)))
        << e.error->explanation.toStdString();
    const auto [line, column] = toolPlace(templ, c.script);
    // Compared only when the tool names a line at all; the last check of this test decides who has
    // to name one.
    if (line > 0) {
        EXPECT_EQ(line, c.line) << "the tool's line";
    }
    // A column of 0 from toolPlace fails here as well, since the table's columns start at 1. A
    // gawk that shows no caret is therefore noticed.
    if (c.toolColumn) {
        EXPECT_EQ(column, c.column) << "the tool's column";
    }
    // Without this, a change in the wording of the tool's messages would make toolPlace return 0
    // and the comparison of lines would quietly stop. grep is left out because its complaint need
    // not name a line, and rows with toolColumn have already shown that a place was found.
    if (!templ.startsWith(QLatin1String("grep")) && c.line > 0 && !c.toolColumn) {
        // sed names the line of each refusal in a file.
        EXPECT_GT(line, 0) << "the tool names no line";
    }
}

// What is left open is placed at its start, not where the script ends: the \( in the third row is
// at column 3 and the string in BEGIN { x = "abc at 13. What is one too many is placed at the
// extra one: in s/a/b/gg the second g is column 8, in 1!!p the second ! is column 3. Lengths that
// differ in y are placed at the command itself. Only some of the gawk rows compare the tool's
// column; elsewhere the table's column stands alone.
INSTANTIATE_TEST_SUITE_P(
    Tools, ExplainRefuses,
    ::testing::Values(Refusal{SedBre, "p\nk\n", 2, 1, "知られていないコマンド", false},
                      Refusal{SedBre, "p\ns/a/b/x\n", 2, 7, "フラグ", false},
                      // sed names the line it has read up to: the refused s ends the script here.
                      Refusal{SedBre, "\n\ns/\\(a/b/", 3, 3, "( が閉じていない", false},
                      Refusal{SedBre, "s/a/\\1/", 1, 5, "グループ", false},
                      Refusal{SedEre, "s/a)/x/", 1, 4, "対応する ( のない )", false},
                      Refusal{SedBre, "p\ny/abc/de/\n", 2, 1, "長さ", false},
                      Refusal{SedBre, "p;p x\n", 1, 5, "余分な文字", false},
                      Refusal{SedBre, "p\n}\n", 2, 1, "{ のない }", false},
                      Refusal{SedBre, "p\n/abc\n", 2, 1, "終わっていない", false},
                      Refusal{SedBre, "0p\n", 1, 1, "行番号 0", false},
                      // sed reads a CR LF's CR as a character of the command.
                      Refusal{SedBre, "p\r\n", 1, 2, "余分な文字", false},
                      Refusal{SedBre, "y/a/b/\r\n", 1, 7, "余分な文字", false},
                      Refusal{SedBre, "$\r\n", 1, 2, "知られていないコマンド", false},
                      Refusal{SedBre, "1!!p\n", 1, 3, "! が2つ", false},
                      Refusal{SedBre, "p\np\ns/a/b/gg\n", 3, 8, "g フラグが2つ", false},
                      Refusal{SedBre, "/[[:alfa:]]/p\n", 1, 2, "文字クラス", false},
                      Refusal{SedEre, "s/a{/x/", 1, 4, "回数指定", false},
                      Refusal{SedEre, "s/*a/x/", 1, 3, "繰り返す要素がない", false},
                      Refusal{Gawk, "BEGIN { x = \"abc\n}\n", 1, 13, "文字列が閉じていない", true},
                      Refusal{Gawk, "{ x = `a }\n", 1, 7, "使えない文字", true},
                      Refusal{Gawk, "{ print }\n}\n", 2, 1, "予期しない", true},
                      Refusal{Gawk, "BEGIN\n{ x = 1 }\n", 2, 1, "アクション", false},
                      Refusal{Gawk, "/a(/ { print }\n", 1, 3, "( が閉じていない", false},
                      Refusal{Gawk, "{ print /abc }\n", 1, 9, "正規表現定数が閉じていない", false},
                      Refusal{Gawk, "function f(a) { }\nfunction f(b) { }\n", 2, 10, "もう定義",
                              false},
                      Refusal{Gawk, "function length(a) { }\n", 1, 10, "組み込み", false},
                      Refusal{GrepBre, "ok\na\\{1\n", 2, 2, "回数指定", false}));

// The dialect a template and grep's first line give.
TEST(ExplainDialect, FromTheTemplate) {
    using Tool = ExplainDialect::Tool;
    // The letters are given together in one word, so this checks that each letter of -nE is read,
    // not only the first.
    const ExplainDialect sed = explainDialect(QStringLiteral("sed -nE -f scr obj > res"), {});
    EXPECT_EQ(sed.tool, Tool::Sed);
    EXPECT_TRUE(sed.extended);
    EXPECT_TRUE(sed.quiet);
    EXPECT_FALSE(explainDialect(QStringLiteral("sed -f scr obj"), {}).extended);
    // For sed -r is the same as -E.
    EXPECT_TRUE(explainDialect(QStringLiteral("sed -r -f scr obj"), {}).extended);
    const ExplainDialect grep = explainDialect(QStringLiteral("grep -iwx com obj > res"), {});
    EXPECT_EQ(grep.tool, Tool::Grep);
    // One EXPECT for the three letters of -iwx and for com, which says that the options and the
    // pattern come from the script's first line.
    EXPECT_TRUE(grep.ignoreCase && grep.word && grep.wholeLine && grep.onFirstLine);
    // Here the name of the command gives the dialect, with no flag at all.
    EXPECT_TRUE(explainDialect(QStringLiteral("egrep -f scr obj"), {}).extended);
    EXPECT_TRUE(explainDialect(QStringLiteral("grep -F -f scr obj"), {}).fixed);
    EXPECT_TRUE(explainDialect(QStringLiteral("grep -P -f scr obj"), {}).perl);
    EXPECT_EQ(explainDialect(QStringLiteral("gawk -f scr obj > res"), {}).tool, Tool::Gawk);
    // A command that is none of the three gets Tool::None, not a guess at the nearest one.
    EXPECT_EQ(explainDialect(QStringLiteral("perl -p scr obj"), {}).tool, Tool::None);
    // It is com in the template that makes the difference, for sed as for grep; with scr the whole
    // file is the script.
    EXPECT_TRUE(explainDialect(QStringLiteral("sed com obj"), {}).onFirstLine);
    EXPECT_FALSE(explainDialect(QStringLiteral("sed -f scr obj"), {}).onFirstLine);
    EXPECT_FALSE(explainDialect(QStringLiteral("grep -f scr obj"), {}).onFirstLine);
    // The words on grep's first line change how its pattern reads.
    const Explanation e = scriptExplain("-E 'a+'", QStringLiteral("grep com obj"));
    // The template has no -E, and in grep's basic dialect a bare + is the character itself. The
    // explanation "1回以上" can therefore only come from the -E in the script.
    const ExplainPart* plus = partOf(e, QStringLiteral("+"));
    ASSERT_NE(plus, nullptr) << listed(e).toStdString();
    EXPECT_TRUE(plus->explanation.contains(QStringLiteral("1回以上")));
}

} // namespace
} // namespace ruvex
