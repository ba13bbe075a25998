/*
 * Checks how a command template becomes a shell line and how text is replaced on the way. The
 * template cases pass a template and a script to commandLineMake and compare the whole line, bytes
 * included, so quoting and spacing count too. The later tests take strReplace and firstScriptLine
 * on their own, because the hard cases come from them: an inserted text that holds the searched
 * word, and the different line ends that cut off the first script line.
 */
#include "run/commandline.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

namespace ruvex {
namespace {

// One template with its script and the exact line expected. The template is text while script and
// line are bytes, so a case can hold a first line that is not valid UTF-8, such as one with
// \xff\xfe.
struct ExpandCase {
    const char* what;
    QString templ;
    QByteArray script;
    QByteArray line; // work file names single-quoted
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExpandCase; without it a failing case would be printed as raw object bytes.
void PrintTo(const ExpandCase& c, std::ostream* os) {
    *os << c.what;
}

class CommandLineMakeTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(CommandLineMakeTest, Expands) {
    const ExpandCase& c = GetParam();
    EXPECT_EQ(commandLineMake(c.templ, c.script), c.line) << c.what;
}

// The last argument builds each test's name from its description, so two cases must not share one:
// GoogleTest wants the names within a suite to be unique.
INSTANTIATE_TEST_SUITE_P(
    Templates, CommandLineMakeTest,
    ::testing::Values(
        ExpandCase{"default sed", "sed -f scr obj > res", "s/a/b/\r\np",
                   "sed -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'"},
        ExpandCase{"default gawk", "gawk -f scr obj > res", "{ print }",
                   "gawk -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'"},
        ExpandCase{"grep takes the first line", "grep com obj > res", "Error\r\nrest",
                   "grep Error 'Object.$$$' > 'Result.$$$'"},
        ExpandCase{"empty script", "grep com obj > res", "", "grep  'Object.$$$' > 'Result.$$$'"},
        ExpandCase{"script begins with CR LF", "grep com obj > res", "\r\nError",
                   "grep  'Object.$$$' > 'Result.$$$'"},
        ExpandCase{"first line verbatim, its scr untouched", "grep com obj > res", "a scr b\r\nc",
                   "grep a scr b 'Object.$$$' > 'Result.$$$'"},
        ExpandCase{"first line quotes and $$ verbatim", "grep com obj", "'it''s' $$ \"x\"",
                   "grep 'it''s' $$ \"x\" 'Object.$$$'"},
        ExpandCase{"a lone CR ends the first line", "echo com", "a\rb\nc\r\nd", "echo a"},
        ExpandCase{"an LF ends the first line", "echo com", "a\nb\r\nc", "echo a"},
        ExpandCase{"first line bytes verbatim", "grep com obj", "\xff\xfe x\nrest",
                   "grep \xff\xfe x 'Object.$$$'"},
        ExpandCase{"template in UTF-8", "echo 日本 com", "語", "echo 日本 語"},
        ExpandCase{"placeholder inside a word", "describe", "", "de'Script.$$$'ibe"},
        ExpandCase{"other cases are no placeholders", "SCR Obj rEs cOm", "x", "SCR Obj rEs cOm"},
        ExpandCase{"every occurrence", "scr obj scrobj resres", "",
                   "'Script.$$$' 'Object.$$$' 'Script.$$$''Object.$$$' 'Result.$$$''Result.$$$'"},
        ExpandCase{"no placeholders", "echo hello > out.txt", "x", "echo hello > out.txt"},
        ExpandCase{"empty template", "", "s/a/b/", ""},
        // Inserting a first line that holds "com" must not be searched again, or it never ends.
        ExpandCase{"first line holding com", "grep com obj > res", "x comcom y\r\nz",
                   "grep x comcom y 'Object.$$$' > 'Result.$$$'"},
        ExpandCase{"first line exactly com, twice", "com com", "com", "com com"},
        // The search starts again after each replacement: what it makes is replaced too.
        ExpandCase{"a match the replacement makes", "echo comom", "c", "echo c"},
        ExpandCase{"a match made on the left", "echo ccomx", "om", "echo omx"},
        ExpandCase{"matches made again and again", "x commm", "co", "x co"}),
    [](const auto& test) { return ruvex::test::caseName(test.param.what); });

struct ReplaceCase {
    QByteArray text, find, repl, expected;
};

// Matches are taken from the left without overlap: "aaa" with "aa" to "b" gives "ba", not "ab". A
// match lying wholly inside an insertion is left alone, so "aaa" with "a" to "aa" stops at six
// letters, but one that joins inserted and older text is replaced: "ccom" becomes "com" and then
// "om".
TEST(StrReplace, ReplacesLeftToRightAndSearchesOnAfterTheInsertion) {
    const std::vector<ReplaceCase> cases = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"abab", "ab", "", ""},
        {"xx", "x", "x", "xx"},
        {"", "a", "b", ""},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "b", "ba"},
        // The search starts again after each replacement: the match the insertion makes with
        // the text before it is replaced too.
        {"ccom", "com", "om", "om"},
        {"Abc abc", "abc", "x", "Abc x"},
        {"no match", "zz", "y", "no match"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strReplace(c.text, c.find, c.repl), c.expected) << c.text.toStdString();
}

// Searching again from the start after every insertion would never end here, and a rebuild per
// match would take hours; a single pass ends well within the test's time-out.
TEST(StrReplace, LargeTextWithSelfContainingReplacement) {
    const qsizetype n = 200000;
    const QByteArray text = QByteArray("com ").repeated(n);
    const QByteArray out = strReplace(text, "com", "com+com");
    // Each "com " of 4 bytes grows to "com+com " of 8, so 200000 of them give 1600000 bytes; a
    // second replacement inside an insertion would make the text longer.
    EXPECT_EQ(out.size(), n * 8);
    EXPECT_TRUE(out.startsWith("com+com com+com "));
}

// CR and LF each end the line on their own, whichever comes first: "a\n\rb" and "a\rb\n" both give
// "a". A script that starts with a line end has an empty first line, and one without any is taken
// whole.
TEST(FirstScriptLine, CutsAtTheFirstLineEnd) {
    const struct {
        QByteArray script, line;
    } cases[] = {
        {"a\r\nb\r\nc", "a"}, {"whole", "whole"}, {"", ""},
        {"\r\nb", ""},        {"a\n\rb", "a"},    {"a\rb\n", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstScriptLine(c.script).toByteArray(), c.line) << c.script.toStdString();
}

} // namespace
} // namespace ruvex
