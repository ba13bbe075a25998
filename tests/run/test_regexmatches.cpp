// The match engine beside the tools themselves: every span and group it finds is what grep -ob,
// sed's s///g and gawk's match() and gsub() find on the same bytes, in the same locale.

#include "run/regexmatches.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

using Tool = ExplainDialect::Tool;
using Syntax = MatchDialect::Syntax;

// Given both to the engine and, as LC_ALL, to the tools. With two different locales they would
// disagree on what a character, a letter or a range is.
constexpr const char* Locale = "C.UTF-8";

// The status stays -1 until a finished run fills it in, a value none of the comparisons accept as
// a refusal.
struct ToolOutput {
    int status = -1;
    QByteArray out;
};

// Runs a tool without a shell, so a pattern reaches it with its backslashes, quotes and dollar
// signs untouched. The first argument is the program, so the list must not be empty. LC_ALL is set
// because it overrides LANG and the other LC_ variables of the system environment.
ToolOutput toolOutput(const QStringList& args, const QByteArray& input) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(Locale));
    p.setProcessEnvironment(env);
    p.start(args.first(), args.mid(1));
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    // The tools read standard input to its end; with the channel left open they would wait for
    // more until the time limit below.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(20000));
    return {p.exitCode(), p.readAllStandardOutput()};
}

QByteArray toolRun(const QStringList& args, const QByteArray& input) {
    const ToolOutput out = toolOutput(args, input);
    // Status 1 is allowed because grep gives it when no line matches, which is a valid result to
    // compare; its errors give 2.
    EXPECT_LE(out.status, 1) << args.join(u' ').toStdString();
    return out.out;
}

// A view into the text, not a copy, so the text must outlive it. For a group, call it only after
// found(), since sliced needs a range within the text.
QByteArrayView slice(QByteArrayView text, MatchSpan s) {
    return text.sliced(s.start, s.end - s.start);
}

// Characters before a place of the text in its record, as gawk counts RSTART (from 1).
int charactersTo(QByteArrayView text, qsizetype at) {
    // Without an earlier line end lastIndexOf gives -1, so the record starts at 0. In "日本語", place
    // 6 has two characters before it, and the result is 3. QString counts UTF-16 units, which
    // equals characters here because every character in Texts takes one unit.
    const qsizetype start = text.first(at).lastIndexOf('\n') + 1;
    return int(QString::fromUtf8(text.sliced(start, at - start)).size()) + 1;
}

int characters(QByteArrayView text, MatchSpan s) {
    return int(QString::fromUtf8(slice(text, s)).size());
}

// The records with each match put in brackets, as s/RE/[&]/g and gsub(RE, "[&]") print them.
QByteArray bracketed(QByteArrayView text, const RegexMatches& found) {
    QByteArray out;
    // End of the part already copied. The rows must be in text order and must not overlap, or the
    // length given to sliced would be negative. Empty matches count too: x* over "abc" gives
    // "[]a[]b[]c[]".
    qsizetype at = 0;
    for (const RegexMatch& m : found.rows) {
        out += text.sliced(at, m.span.start - at);
        out += '[';
        out += slice(text, m.span);
        out += ']';
        at = m.span.end;
    }
    out += text.sliced(at);
    return out;
}

// The first match of each record replaced by its groups, as s/RE/{\1|\2}/ prints it.
QByteArray firstGroups(QByteArrayView text, const RegexMatches& found, int groups) {
    QByteArray out;
    // Lines count from 1, so 0 means that no record has had its replacement yet.
    qsizetype at = 0, line = 0;
    for (const RegexMatch& m : found.rows) {
        // A later match in the same record is passed over without moving "at", so its text is
        // copied unchanged with the next piece.
        if (m.line == line)
            continue;
        line = m.line;
        out += text.sliced(at, m.span.start - at);
        out += '{';
        for (int g = 0; g < groups; ++g) {
            if (g)
                out += '|';
            // A group that took no part prints as nothing, as in sed. For (x)?o on "foo" the
            // result is "f{}o". Group 1 is at index 0.
            if (m.groups[std::size_t(g)].found())
                out += slice(text, m.groups[std::size_t(g)]);
        }
        out += '}';
        at = m.span.end;
    }
    out += text.sliced(at);
    return out;
}

// One pattern with its options. The suites below fill it by position, so the order of the fields
// must stay: syntax, pattern, ignoreCase, word, wholeLine, fixed.
struct Case {
    Syntax syntax;
    const char* pattern;
    bool ignoreCase = false;
    bool word = false;      // grep only
    bool wholeLine = false; // grep only
    bool fixed = false;     // grep only
};

// gtest prints the parameter of a failing case with this; without it the case would show as raw
// bytes. It has to be in the same namespace as Case to be found.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.pattern << (c.ignoreCase ? " i" : "") << (c.word ? " w" : "")
              << (c.wholeLine ? " x" : "") << (c.fixed ? " F" : "");
}

// Between them the texts have an empty line, mixed case, multibyte characters and CR LF ends. Each
// must end with a line end: the gawk check takes the number of line ends as the number of records,
// and gawk's print would add a missing one.
const QByteArray Texts[] = {
    "abc foo_bar Foo foo\nbaaac x=1 y=22 hello\n\nhello world, hellO\nend.\n",
    "日本語のテキスト 東京都 abc\n漢字かな交じり文 ｱｲｳ foo\nend.\n",
    "abc\r\nfoo bar\r\n\r\nend.\r\nhello hello\r\n",
};

// Runs one Case through the engine and through each tool that knows its syntax, then compares what
// both print.
class ToolsAgree : public ::testing::TestWithParam<Case> {};

// The engine's spans are written out in the tool's own output format and compared as text, so that
// a difference in place, length, order or number shows. Basic and Extended patterns go to grep
// and, without options that only grep has, to sed; Awk patterns go to gawk's gsub() and match().
TEST_P(ToolsAgree, OnEveryText) {
    const Case c = GetParam();
    const QString pattern = QString::fromUtf8(c.pattern);
    const bool grepOnly = c.word || c.wholeLine || c.fixed;
    for (const QByteArray& text : Texts) {
        SCOPED_TRACE(text.toStdString());
        // A lambda, so that the return on a refused pattern leaves only the grep part and the sed
        // part below still checks the refusal.
        if (c.syntax != Syntax::Awk)
            [&] {
                MatchDialect d;
                d.tool = Tool::Grep;
                d.syntax = c.syntax;
                d.ignoreCase = c.ignoreCase;
                d.word = c.word;
                d.wholeLine = c.wholeLine;
                d.fixed = c.fixed;
                const RegexMatches found = regexMatches(text, c.pattern, d, {}, Locale);
                QStringList grep{QStringLiteral("grep"), QStringLiteral("-ob")};
                if (c.syntax == Syntax::Extended)
                    grep << QStringLiteral("-E");
                for (auto [on, option] : {std::pair{c.ignoreCase, "-i"},
                                          {c.word, "-w"},
                                          {c.wholeLine, "-x"},
                                          {c.fixed, "-F"}})
                    if (on)
                        grep << QString::fromLatin1(option);
                // With -e a pattern that begins with "-" is still taken as a pattern.
                grep << QStringLiteral("-e") << pattern;
                if (found.error) {
                    // Refused here as grep refuses it.
                    EXPECT_EQ(toolOutput(grep, text).status, 2) << found.error->toStdString();
                    return;
                }
                // grep -o prints no empty matches, so the rows found for grep must not hold one.
                // For x* the first text gives the single record "26:x", while sed also replaces
                // the empty matches.
                QByteArray mine;
                for (const RegexMatch& m : found.rows)
                    mine += QByteArray::number(m.span.start) + ':' +
                            slice(text, m.span).toByteArray() + '\n';
                EXPECT_EQ(mine.toStdString(), toolRun(grep, text).toStdString()) << "grep";
            }();
        if (c.syntax != Syntax::Awk && !grepOnly) {
            MatchDialect d;
            d.tool = Tool::Sed;
            d.syntax = c.syntax;
            d.ignoreCase = c.ignoreCase;
            const RegexMatches found = regexMatches(text, c.pattern, d, {}, Locale);
            QStringList sed{QStringLiteral("sed")};
            if (c.syntax == Syntax::Extended)
                sed << QStringLiteral("-E");
            const QString flag = c.ignoreCase ? QStringLiteral("I") : QString();
            if (found.error) {
                // The byte \x01 is the delimiter because no pattern contains it; "/" or "|" could
                // end the expression early, as in \(a\)\|\(b\).
                const QString script = QStringLiteral("s\x01%1\x01x\x01").arg(pattern);
                EXPECT_EQ(toolOutput(sed + QStringList{script}, text).status, 1)
                    << found.error->toStdString();
                // With no valid pattern there is nothing to replace, so go on to the next text.
                // The gawk part is not lost, as the syntax is not Awk here.
                continue;
            }
            EXPECT_EQ(
                bracketed(text, found).toStdString(),
                toolRun(sed +
                            QStringList{QStringLiteral("s\x01%1\x01[&]\x01g%2").arg(pattern, flag)},
                        text)
                    .toStdString())
                << "sed s///g";
            // sed can refer only to \1 to \9, so further groups are left out on both sides. With
            // no groups the list is empty and both print "{}".
            QStringList refs;
            for (int g = 1; g <= std::min(found.groups, 9); ++g)
                refs << QStringLiteral("\\%1").arg(g);
            // No g flag here: sed then replaces the first match of each record, which is what
            // firstGroups does.
            EXPECT_EQ(firstGroups(text, found, std::min(found.groups, 9)).toStdString(),
                      toolRun(sed + QStringList{QStringLiteral("s\x01%1\x01{%2}\x01%3")
                                                    .arg(pattern, refs.join(u'|'), flag)},
                              text)
                          .toStdString())
                << "sed groups";
        }
        if (c.syntax == Syntax::Awk) {
            MatchDialect d;
            d.tool = Tool::Gawk;
            d.syntax = Syntax::Awk;
            const RegexMatches found = regexMatches(text, c.pattern, d, {}, Locale);
            // A refusal ends the test, so the Gawk suite must hold only patterns the engine
            // accepts. The pattern is put between slashes below, so it must not contain a bare
            // "/".
            ASSERT_FALSE(found.error) << found.error->toStdString();
            EXPECT_EQ(bracketed(text, found).toStdString(),
                      toolRun({QStringLiteral("gawk"),
                               QStringLiteral("{ gsub(/%1/, \"[&]\") } 1").arg(pattern)},
                              text)
                          .toStdString())
                << "gsub";
            // match() per record: RSTART and RLENGTH in characters, and each group's.
            QByteArray mine;
            // "line" is the last record already written to "mine", and "lines" is the number of
            // records gawk will print.
            qsizetype line = 0, lines = text.count('\n');
            for (const RegexMatch& m : found.rows) {
                // match() finds only the first match of a record, so further rows of that record
                // are skipped.
                if (m.line == line)
                    continue;
                // gawk sets RSTART 0 and RLENGTH -1 for a record with no match. If record 1 was
                // written last and the next match is in record 4, this adds "0 -1" for 2 and 3 and
                // stops with line at 4.
                for (++line; line < m.line; ++line)
                    mine += "0 -1\n";
                EXPECT_EQ(m.column, charactersTo(text, m.span.start));
                mine += QByteArray::number(m.column) + ' ' +
                        QByteArray::number(characters(text, m.span));
                // An unused group has no start or length in gawk's array, so both print as empty
                // strings around the colon.
                for (const MatchSpan& g : m.groups) {
                    mine += ' ';
                    if (g.found())
                        mine += QByteArray::number(charactersTo(text, g.start)) + ':' +
                                QByteArray::number(characters(text, g));
                    else
                        mine += ':';
                }
                mine += '\n';
            }
            // Records after the last match; with no match at all line is still 0 and every record
            // gets its "0 -1".
            for (++line; line <= lines; ++line)
                mine += "0 -1\n";
            // The group loop runs only if match() succeeded, and found.groups sets its end, so a
            // wrong group count in the engine shows up as a difference.
            const QString program =
                QStringLiteral("{ r = match($0, /%1/, m); printf \"%d %d\", RSTART, RLENGTH;"
                               " if (r) for (i = 1; i <= %2; i++) printf \" %s:%s\","
                               " m[i, \"start\"], m[i, \"length\"]; print \"\" }")
                    .arg(pattern)
                    .arg(found.groups);
            EXPECT_EQ(mine.toStdString(),
                      toolRun({QStringLiteral("gawk"), program}, text).toStdString())
                << "match()";
        }
    }
}

// Covers back references, word edges, anchors, intervals, and patterns such as x* that can match
// nothing. A pattern the tool refuses may stand here too, as the test then compares the refusal. A
// trailing true is ignoreCase.
INSTANTIATE_TEST_SUITE_P(
    Basic, ToolsAgree,
    ::testing::Values(Case{Syntax::Basic, "o\\+"}, Case{Syntax::Basic, "fo\\?o"},
                      Case{Syntax::Basic, "a\\|b"}, Case{Syntax::Basic, "\\w\\+"},
                      Case{Syntax::Basic, "\\<h"}, Case{Syntax::Basic, "o\\>"},
                      Case{Syntax::Basic, "\\bf"}, Case{Syntax::Basic, "\\(l\\)\\1"},
                      Case{Syntax::Basic, "\\(.\\)\\(.\\)\\2\\1"},
                      Case{Syntax::Basic, "a\\{2,3\\}"}, Case{Syntax::Basic, "[[:alpha:]]\\+"},
                      Case{Syntax::Basic, "[^ ]*"}, Case{Syntax::Basic, "x*"},
                      Case{Syntax::Basic, "a*"}, Case{Syntax::Basic, "\\(a\\)\\|\\(b\\)"},
                      Case{Syntax::Basic, "^."}, Case{Syntax::Basic, ".$"},
                      Case{Syntax::Basic, "[ぁ-ん]\\+"}, Case{Syntax::Basic, ".\\{2\\}"},
                      Case{Syntax::Basic, "\\(本\\)\\(語\\)"}, Case{Syntax::Basic, "HELLO", true},
                      Case{Syntax::Basic, "f\\(O\\+\\)", true}));

// The same ground without the backslashes. (x)?o and (o+)(b|c)? have groups that may take no part
// in a match.
INSTANTIATE_TEST_SUITE_P(
    Extended, ToolsAgree,
    ::testing::Values(Case{Syntax::Extended, "(o+)(b|c)?"}, Case{Syntax::Extended, "a{2}"},
                      Case{Syntax::Extended, "\\w+"}, Case{Syntax::Extended, "(l)\\1"},
                      Case{Syntax::Extended, "x*"}, Case{Syntax::Extended, "b+|c"},
                      Case{Syntax::Extended, "[[:upper:]]"}, Case{Syntax::Extended, "(x)?o"},
                      Case{Syntax::Extended, "\\<(h|w)[a-z]*\\>"},
                      Case{Syntax::Extended, "(本|東)(.)"}, Case{Syntax::Extended, "o{1,}", true},
                      Case{Syntax::Extended, "[0-9]*"}));

// The third to sixth values are ignoreCase, word, wholeLine and fixed. With word set, foo matches
// only at offset 16 of the first text: "foo_bar" does not count because "_" is a word character,
// and "Foo" differs in case.
INSTANTIATE_TEST_SUITE_P(GrepOptions, ToolsAgree,
                         ::testing::Values(Case{Syntax::Basic, "foo", false, true},
                                           Case{Syntax::Basic, "bar", false, true},
                                           Case{Syntax::Basic, "京都", false, true},
                                           Case{Syntax::Basic, "o*", false, true},
                                           Case{Syntax::Basic, "hell.", false, true},
                                           Case{Syntax::Extended, "f[a-z]*|foo_bar", false, true},
                                           Case{Syntax::Basic, "end.", false, false, true},
                                           Case{Syntax::Extended, "(hello ?)+", false, false, true},
                                           Case{Syntax::Basic, "o_b", false, false, false, true},
                                           Case{Syntax::Basic, "d.", false, false, false, true},
                                           Case{Syntax::Basic, "FOO", true, true, false, true}));

// gawk writes a word edge as \y and has no back references in a pattern, so none are listed. The
// multibyte ranges check that it orders characters by code point.
INSTANTIATE_TEST_SUITE_P(
    Gawk, ToolsAgree,
    ::testing::Values(Case{Syntax::Awk, "\\yfoo\\y"}, Case{Syntax::Awk, "(o+)"},
                      Case{Syntax::Awk, "[[:alpha:]]+"}, Case{Syntax::Awk, "x*"},
                      Case{Syntax::Awk, "\\<h"}, Case{Syntax::Awk, "(a)|(b)"},
                      Case{Syntax::Awk, ".$"}, Case{Syntax::Awk, "l{2}"},
                      Case{Syntax::Awk, "(本|東)(.)"}, Case{Syntax::Awk, "\\w+\\B"},
                      Case{Syntax::Awk, "[^a-z ]+"}, Case{Syntax::Awk, "[ぁ-ん]+"},
                      Case{Syntax::Awk, "[^ぁ-んa-z]"}, Case{Syntax::Awk, "[ア-ン一-龠]+"}));

// The two limits are the rows kept and the count at which to stop. With {10, 1000} ten rows are
// kept but all 50 matches are counted; with {10, 20} counting ends at 20 and atLeast says that
// there may be more.
TEST(RegexMatches, CapsTheRowsAndCountsOnOrStopsAtTheCount) {
    MatchDialect d;
    const QByteArray text = QByteArray("ab\n").repeated(50);
    RegexMatches found = regexMatches(text, "a", d, {10, 1000}, Locale);
    EXPECT_EQ(found.rows.size(), 10u);
    EXPECT_EQ(found.count, 50);
    EXPECT_FALSE(found.atLeast);
    EXPECT_EQ(found.rows[9].line, 10);
    found = regexMatches(text, "a", d, {10, 20}, Locale);
    EXPECT_EQ(found.count, 20);
    EXPECT_TRUE(found.atLeast);
    // Set before the call, so the search has to notice it and report canceled.
    const std::atomic<bool> cancel{true};
    found = regexMatches(text, "a", d, {}, Locale, &cancel);
    EXPECT_TRUE(found.canceled);
}

// A bad pattern must come back with its message. The nested repeats stand for up to 100 * 100 *
// 100, a million, copies of "a" and must be reported as too big.
TEST(RegexMatches, RefusedAndHostilePatternsAreErrors) {
    MatchDialect d;
    EXPECT_EQ(regexMatches("abc", "a\\(b", d, {}, Locale).error,
              QStringLiteral("Unmatched ( or \\("));
    d.syntax = Syntax::Extended;
    const RegexMatches big =
        regexMatches("aaaa", QByteArray("(((a{1,100}){1,100}){1,100})"), d, {}, Locale);
    EXPECT_TRUE(big.tooBig);
}

TEST(RegexMatches, NulRecordsAsSedAndGrepZReadThem) {
    // Three records: "a\nb", "b\nc\r\n" and "x". The length is given because the text contains
    // NULs. Line ends are plain characters here, so a.b can match across one.
    const QByteArray text("a\nb\0b\nc\r\n\0x\0", 12);
    for (const char* pattern : {"^b", "b$", "a.b", "[^a]\\+", "c.$", "x*"}) {
        SCOPED_TRACE(pattern);
        MatchDialect d;
        d.nulRecords = true;
        d.tool = Tool::Sed;
        const RegexMatches bySed = regexMatches(text, pattern, d, {}, Locale);
        EXPECT_EQ(bracketed(text, bySed).toStdString(),
                  toolRun({QStringLiteral("sed"), QStringLiteral("-z"),
                           QStringLiteral("s\x01%1\x01[&]\x01g").arg(QString::fromUtf8(pattern))},
                          text)
                      .toStdString());
        // Only the tool changes: the same pattern is searched again by grep's rules, which leave
        // out the empty matches that sed replaces.
        d.tool = Tool::Grep;
        const RegexMatches byGrep = regexMatches(text, pattern, d, {}, Locale);
        QByteArray mine;
        // With -z grep also ends each output record with NUL instead of a line end.
        for (const RegexMatch& m : byGrep.rows)
            mine +=
                QByteArray::number(m.span.start) + ':' + slice(text, m.span).toByteArray() + '\0';
        EXPECT_EQ(mine.toStdString(), toolRun({QStringLiteral("grep"), QStringLiteral("-zob"),
                                               QStringLiteral("-e"), QString::fromUtf8(pattern)},
                                              text)
                                          .toStdString());
    }
}

TEST(RegexMatches, NulRecords) {
    MatchDialect d;
    d.nulRecords = true;
    // The "b" at offset 2 follows a line end inside the first record, so ^ must not match there.
    // The only match is at 4, and its line is the number of the record, 2.
    const RegexMatches found = regexMatches(QByteArray("a\nb\0b\nc\0", 8), "^b", d, {}, Locale);
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0].span.start, 4);
    EXPECT_EQ(found.rows[0].line, 2);
}

TEST(ScriptRegexes, FindsEachExpressionAndItsDialect) {
    struct Row {
        const char* commandTemplate;
        QByteArray script;
        qsizetype caret;
        const char* pattern;
        MatchDialect::Syntax syntax;
        bool ignoreCase;
    };
    const Row rows[] = {
        {"sed -f scr obj", "/ab\\/c/p\ns|x\\(y\\)|z|gI\n", 2, "ab/c", Syntax::Basic, false},
        {"sed -f scr obj", "/ab\\/c/p\ns|x\\(y\\)|z|gI\n", 12, "x\\(y\\)", Syntax::Basic, true},
        {"sed -E -f scr obj", "s/(a)+/b/", 3, "(a)+", Syntax::Extended, false},
        {"grep -i -f scr obj", "foo\nba.r\n", 5, "ba.r", Syntax::Basic, true},
        {"gawk -f scr obj", "/a+b/ { n = split($0, x, \"c\\\\.d\") }", 1, "a+b", Syntax::Awk,
         false},
        {"gawk -f scr obj", "/a+b/ { n = split($0, x, \"c\\\\.d\") }", 27, "c\\.d", Syntax::Awk,
         false},
        // gawk takes a range by code points: not refused as glibc's C.UTF-8 would.
        {"gawk -f scr obj", "/[ぁ-ん]+/", 2, "[ぁ-ん]+", Syntax::Awk, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.script.toStdString());
        const QString t = QString::fromLatin1(r.commandTemplate);
        const ScriptRegexes found = scriptRegexes(r.script, explainDialect(t, r.script));
        EXPECT_FALSE(found.error);
        const int at = scriptRegexAt(found, r.caret);
        // A negative index means no expression at the caret; stop before it is used as an index.
        ASSERT_GE(at, 0);
        const ScriptRegex& re = found.regexes[std::size_t(at)];
        EXPECT_EQ(re.pattern, QByteArray(r.pattern));
        EXPECT_EQ(re.dialect.syntax, r.syntax);
        EXPECT_EQ(re.dialect.ignoreCase, r.ignoreCase);
    }
    // sed -z and grep -z read NUL-ended records, from the template or grep's first line.
    const struct {
        const char* commandTemplate;
        const char* script;
        bool nul;
    } records[] = {
        {"sed -z -f scr obj", "p", true},
        {"sed -nz -f scr obj", "p", true},
        {"sed --null-data -f scr obj", "p", true},
        {"sed -f scr obj", "p", false},
        {"sed -e z -f scr obj", "p", false},
        {"grep -iz -f scr obj", "a", true},
        {"grep com obj", "-z a", true},
        {"grep com obj", "-e z a", false},
        {"gawk -f scr obj", "-z", false},
    };
    // The option counts only where the tool would read it as one: the z in "-e z" is the argument
    // of -e, and a gawk script that reads "-z" is no option at all.
    for (const auto& r : records)
        EXPECT_EQ(readsNulRecords(QString::fromLatin1(r.commandTemplate), r.script), r.nul)
            << r.commandTemplate << " / " << r.script;

    const QByteArray refused = "p\ns/a\\(b/c/\n";
    const ScriptRegexes bad =
        scriptRegexes(refused, explainDialect(QStringLiteral("sed -f scr obj"), refused));
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->line, 2);
}

} // namespace
} // namespace ruvex
