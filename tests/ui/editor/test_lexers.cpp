// The script window's lexers on their own: bytes in, one style a byte out, written as letters
// (. default, # comment, k command, n number, s string, r regular expression, o its operators,
// e escape, b bracket, / delimiter, p replacement, f flag, l label, t text, v field or
// variable, u built-in, d directive, x option).
#include "ui/editor/awklexer.h"
#include "ui/editor/greplexer.h"
#include "ui/editor/lexerchoice.h"
#include "ui/editor/sedlexer.h"

#include <gtest/gtest.h>

using namespace ruvex;

namespace {

// One row of a table: a script, the scanner to run over it and the styles wanted. The strings are
// held as plain pointers, so a row must be filled with literals, which outlive the tests.
struct Case {
    const char* name;
    // The dialect comes from the scanner named here: sed's `(` opens a group under
    // sedExtendedScanLine but needs a backslash under sedScanLine.
    LineScanner scan;
    const char* script;
    // A letter for each byte of the script after C++ has read its escapes, so `\\` in the source
    // takes one letter and `\n` takes one too, a dot.
    const char* styles;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LexerTable : public testing::TestWithParam<Case> {};

TEST_P(LexerTable, StylesEachByte) {
    const Case& c = GetParam();
    const QByteArray script(c.script);
    // ASSERT, so a row of the wrong length stops here and is not mistaken for a lexer's failure.
    // `s/a\\/b/x/` is nine bytes and needs nine letters.
    ASSERT_EQ(qstrlen(c.styles), script.size()) << "the table's own mistake";
    EXPECT_EQ(styleLetters(c.scan, script), QByteArray(c.styles)) << c.script;
}

// The delimiter is whatever follows the command: in `s|a/b|c\\|d|2p` the slash is plain pattern,
// and the escaped bar stays in the replacement as `ee`. A delimiter ends the pattern even inside
// brackets, so `s/[/]/x/` has `]` as its replacement and reads `x` as a command. Text after `a\`
// runs on while its lines end in a backslash.
const Case SedCases[] = {
    {"Substitute", sedScanLine, "s/a/b/g", "k/r/p/f"},
    {"OtherDelimiter", sedScanLine, "s|a/b|c\\|d|2p", "k/rrr/peep/ff"},
    {"EscapedDelimiter", sedScanLine, "s/a\\/b/x/", "k/reer/p/"},
    {"BracketWithClosingFirst", sedScanLine, "s/[]]/x/", "k/brb/p/"},
    {"BracketWithClass", sedScanLine, "/[[:digit:]x]/p", "/booooooooorb/k"},
    {"DelimiterEndsEvenInBrackets", sedScanLine, "s/[/]/x/", "k/b/p/k/"},
    {"GroupsAndBackReferences", sedScanLine, "s/\\(a\\)\\(b\\)/\\2&\\1/", "k/obrobobrob/eeeee/"},
    {"AnchorsAndRepeats", sedScanLine, "/^a.*$/p", "/orooo/k"},
    {"CaretInsideIsPlain", sedScanLine, "/a^b/p", "/rrr/k"},
    {"LineRange", sedScanLine, "1,/x/d", "n./r/k"},
    {"LastLine", sedScanLine, "$p", "nk"},
    {"Step", sedScanLine, "0~3p", "nnnk"},
    {"RelativeEndAndNegation", sedScanLine, "/a/,+2!d", "/r/.nnkk"},
    {"CustomAddressDelimiterAndFlag", sedScanLine, "\\%a%Ip", "//r/fk"},
    {"LabelAndBranch", sedScanLine, ":top\nN;btop", "klll.k.klll"},
    {"BlockAndComment", sedScanLine, "/x/{ p; }  # end", "/r/b.k..b..#####"},
    {"TextOverLines", sedScanLine, "a\\\nhello\\\nworld\np", "kk.tttttt.ttttt.k"},
    {"OneLineText", sedScanLine, "1i  top", "nk..ttt"},
    {"Transliterate", sedScanLine, "y/a\\/c/xyz/", "k/sees/sss/"},
    {"WriteFlag", sedScanLine, "s/a/b/w out.txt", "k/r/p/fssssssss"},
    {"ReplacementOverLines", sedScanLine, "s/a/b\\\nc/g", "k/r/pe.p/f"},
    {"ReadFile", sedScanLine, "r in.txt", "k.ssssss"},
    {"CommentLine", sedScanLine, "#n\np", "##.k"},
    {"CrLfLineEnds", sedScanLine, "p\r\n=\r\n", "k..k.."},
    {"ExtendedGroups", sedExtendedScanLine, "s/(a|b)+/\\1/", "k/brorbo/ee/"},
    {"ExtendedEscapedParenthesis", sedExtendedScanLine, "/\\(/p", "/ee/k"},
};

// What stands before a slash decides its meaning: after a value, `)` or `++` it divides, after
// `~`, `print` or at a statement's start it opens a regular expression. A newline starts a new
// statement, so `/c/` below `a / b` is an expression, but a backslash before the newline carries
// the value over and `/ 2` still divides.
const Case AwkCases[] = {
    {"Division", awkScanLine, "n = NR / 2 / 1", "....vv...n...n"},
    {"DivisionAfterIncrement", awkScanLine, "x++ / 2", "......n"},
    {"DivisionAfterParenthesis", awkScanLine, "(a) / 2", "b.b...n"},
    {"RegexAfterMatch", awkScanLine, "$0 ~ /a+/ { print }", "vv.../ro/.b.kkkkk.b"},
    {"RegexAtStatementStart", awkScanLine, "/x/ && /y/", "/r/..../r/"},
    {"RegexOnTheNextLine", awkScanLine, "a / b\n/c/", "....../r/"},
    {"DivisionOnAContinuedLine", awkScanLine, "x = a \\\n/ 2", "..........n"},
    {"RegexAfterPrint", awkScanLine, "print /x/ ? 1 : 2", "kkkkk./r/...n...n"},
    {"SlashInBrackets", awkScanLine, "/[/]x/", "/brbr/"},
    {"ExtendedRegex", awkScanLine, "/(a|b)*/", "/brorbo/"},
    {"StringEscapes", awkScanLine, "print \"a\\tb\\\"\"", "kkkkk.sseesees"},
    {"Numbers", awkScanLine, "x = 1.5e3 + 0x1F", "....nnnnn...nnnn"},
    {"Comment", awkScanLine, "print # note", "kkkkk.######"},
    {"Directive", awkScanLine, "@include \"lib.awk\"", "dddddddd.sssssssss"},
    {"BuiltIns", awkScanLine, "n = length($0) ; sub(/a/, \"b\")", "....uuuuuubvvb...uuub/r/..sssb"},
    {"FieldByVariable", awkScanLine, "print $NF", "kkkkk.vvv"},
    {"HashInString", awkScanLine, "\"#\" # c", "sss.###"},
};

// Options in the script override the scanner's dialect: `-E` makes grepScanLine take bare
// parentheses as a group, `-G` makes egrepScanLine take the bar as plain. Shell quotes are styled
// as delimiters.
const Case GrepCases[] = {
    {"BasicGroups", grepScanLine, "-i 'a\\(b\\)*'", "xx./robrobo/"},
    {"ExtendedByOption", grepScanLine, "-E 'a(b)+'", "xx./rbrbo/"},
    {"BarIsPlainInBasic", grepScanLine, "'a|b'", "/rrr/"},
    {"BarIsAnOperatorForExtended", egrepScanLine, "'a|b'", "/ror/"},
    {"BasicByOption", egrepScanLine, "-G 'a|b'", "xx./rrr/"},
    {"FixedStrings", grepScanLine, "-F 'a.b'", "xx./rrr/"},
    {"BracketThenFile", grepScanLine, "'[]a]' file.txt", "/brrb/.ssssssss"},
    {"LaterLinesUnused", grepScanLine, "foo\nbar", "rrr.###"},
    {"PatternsByOption", grepScanLine, "-e 'x+' -e y", "xx./rr/.xx.r"},
};

// Row names become test names, so they must be unique within a table and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sed, LexerTable, testing::ValuesIn(SedCases),
                         [](const auto& test) { return std::string(test.param.name); });
INSTANTIATE_TEST_SUITE_P(Awk, LexerTable, testing::ValuesIn(AwkCases),
                         [](const auto& test) { return std::string(test.param.name); });
INSTANTIATE_TEST_SUITE_P(Grep, LexerTable, testing::ValuesIn(GrepCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The program's name must match whole once its directory is dropped: `/usr/bin/sed` counts as sed,
// `sedx` does not. `-E` or `-r` then picks sed's extended form, and an empty command gives None.
TEST(LexerChoice, ByTheTemplatesFirstWord) {
    const struct {
        const char* command;
        ScriptLanguage language;
    } cases[] = {
        {"sed -f scr obj > res", ScriptLanguage::Sed},
        {"/usr/bin/sed -E -f scr obj", ScriptLanguage::ExtendedSed},
        {"sed -r -f scr obj", ScriptLanguage::ExtendedSed},
        {"gawk -f scr obj > res", ScriptLanguage::Awk},
        {"awk -f scr obj", ScriptLanguage::Awk},
        {"grep com obj > res", ScriptLanguage::Grep},
        {"grep -E com obj", ScriptLanguage::ExtendedGrep},
        {"egrep com obj", ScriptLanguage::ExtendedGrep},
        {"perl scr obj", ScriptLanguage::None},
        {"sedx scr", ScriptLanguage::None},
        {"", ScriptLanguage::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageOf(QString::fromLatin1(c.command)), c.language) << c.command;
}

} // namespace
