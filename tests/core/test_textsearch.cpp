/*
 * Checks searching and replacing in byte arrays, mostly through tables of patterns. A pattern is
 * set first with its syntax and options; the same object then lists matches, steps to the next or
 * previous one, or works out a replacement. Positions are byte offsets with the end exclusive, so
 * a Japanese character counts as three. A pattern that is refused leaves the search empty, and it
 * then finds nothing.
 */
#include "core/textsearch.h"

#include <gtest/gtest.h>

namespace ruvex {
namespace {

using S = SearchSyntax;

// The matches, as "start-end" pieces, that Replace All would take over the whole text.
std::string spans(const TextSearch& search, QByteArrayView text) {
    std::string out;
    // An empty match shows as two equal numbers, such as "2-2", and no match at all gives an empty
    // string.
    for (const TextMatch& m : search.all(text, 0, text.size())) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(m.start) + "-" + std::to_string(m.end);
    }
    return out;
}

TEST(TextSearch, MatchesAsTheToolsReadTheirPatterns) {
    struct Case {
        const char* name;
        const char* pattern;
        // After the syntax come two flags: whether case matters, and whether only whole words
        // match. The second may be left out and is then off.
        SearchOptions options;
        QByteArray text;
        const char* spans;
    };
    // In "ax\r\nbx\r\ncx" the "$" matches before the CR, so the first x is 1-2 and the next 5-6.
    // "日本語" fills bytes 0 to 9, and "日x語" after the space is 10-17. For whole words "_" belongs to
    // the word, so "ab_" is passed over and "(ab)" gives 16-18. With "x*" on "xab", 0-1 is taken,
    // no empty match follows directly at 1, and empty ones come at 2 and 3.
    const Case cases[] = {
        {"PlainIsNoRegex", "a.c", {S::Plain, true}, "abc a.c", "4-7"},
        {"PlainWithoutCase", "ab", {S::Plain, false}, "AB ab aB", "0-2 3-5 6-8"},
        {"PlainWithoutCaseKeepsSpecials", "[x]*", {S::Plain, false}, "[X]* [x]", "0-4"},
        {"BasicGroupsAreEscaped", "\\(ab\\)\\{2\\}", {S::Basic, true}, "abab ab", "0-4"},
        {"BasicPlusIsPlain", "a+", {S::Basic, true}, "aa a+", "3-5"},
        {"ExtendedPlus", "a+", {S::Extended, true}, "aa a+", "0-2 3-4"},
        {"EndsBeforeTheCrOfCrLf", "x$", {S::Basic, true}, "ax\r\nbx\r\ncx", "1-2 5-6 9-10"},
        {"StartOfEachLine", "^.", {S::Extended, true}, "ab\ncd\r\nef", "0-1 3-4 7-8"},
        {"NeverAcrossALineEnd", "a.b", {S::Extended, true}, "a\nb a-b", "4-7"},
        {"DotIsOneJapaneseCharacter", "日.語", {S::Basic, true}, "日本語 日x語", "0-9 10-17"},
        {"BracketOfJapanese", "[本x]", {S::Extended, true}, "日本x", "3-6 6-7"},
        {"CaseOutsideAscii", "é", {S::Plain, false}, "É é", "0-2 3-5"},
        {"WholeWord", "ab", {S::Plain, true, true}, "ab abc cab ab_ (ab)", "0-2 16-18"},
        {"WholeWordRegex", "a.", {S::Extended, true, true}, "ab abc", "0-2"},
        {"EmptyMatchesAsSedG", "x*", {S::Basic, true}, "xab", "0-1 2-2 3-3"},
        {"EmptyPatternFindsNothing", "", {S::Extended, true}, "abc", ""},
        {"NulIsAByte", "b", {S::Basic, true}, QByteArray("a\0b", 3), "2-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSearch search;
        QString error;
        ASSERT_TRUE(search.setPattern(c.pattern, c.options, &error)) << error.toStdString();
        EXPECT_EQ(spans(search, c.text), c.spans);
    }
}

// "a*" also matches nothing at offset 0, but stepping passes over that and lands on 1-3. Going
// back, a match must end at or before the given offset: from 7 it is 6-7, while from 6 that one
// reaches too far and 1-3 is found.
TEST(TextSearch, NextAndPreviousSkipEmptyMatchesAndStopAtTheEnds) {
    TextSearch search;
    ASSERT_TRUE(search.setPattern("a*", {S::Basic, true}));
    const QByteArray text = "xaa\r\nya\r\n";
    EXPECT_EQ(search.next(text, 0), (TextMatch{1, 3}));
    EXPECT_EQ(search.next(text, 3), (TextMatch{6, 7}));
    EXPECT_FALSE(search.next(text, 7).found());
    EXPECT_EQ(search.previous(text, 7), (TextMatch{6, 7}));
    EXPECT_EQ(search.previous(text, 6), (TextMatch{1, 3}));
    EXPECT_FALSE(search.previous(text, 1).found());
    EXPECT_EQ(search.previous(text, text.size()), (TextMatch{6, 7}));
}

TEST(TextSearch, ABadPatternSaysWhy) {
    TextSearch search;
    QString error;
    EXPECT_FALSE(search.setPattern("a\\(", {S::Basic, true}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(search.setPattern("(", {S::Extended, true}, &error));
    EXPECT_TRUE(search.isEmpty()); // and finds nothing
    EXPECT_FALSE(search.next("(", 0).found());
    // In basic syntax a bare "(" is an ordinary character. The object also takes a new pattern
    // after a refused one.
    EXPECT_TRUE(search.setPattern("(", {S::Basic, true}));
    EXPECT_EQ(search.next("a(", 0), (TextMatch{1, 2}));
}

TEST(TextSearch, ReplaceAllAsSed) {
    struct Case {
        const char* name;
        const char* pattern;
        SearchOptions options;
        const char* replace;
        QByteArray text;
        QByteArray result;
        qsizetype count;
    };
    // "&" stands for the whole match and "\\&" for the character itself, while plain syntax takes
    // both literally. For "x*" on "xab" the x and the empty matches at 2 and 3 each become "-",
    // which gives "-a-b-" and a count of 3.
    const Case cases[] = {
        {"Groups",
         "\\([a-z]*\\)=\\([0-9]*\\)",
         {S::Basic, true},
         "\\2=\\1",
         "a=1 bc=23",
         "1=a 23=bc",
         2},
        {"Ampersand", "[0-9]+", {S::Extended, true}, "<&>\\&", "a1b22", "a<1>&b<22>&", 2},
        {"EscapesAndLineFeed", "-", {S::Extended, true}, "\\n\\t\\\\", "a-b", "a\n\t\\b", 1},
        {"PlainTakesTheReplacementAsItIs", ".", {S::Plain, true}, "\\1&", "a.b", "a\\1&b", 1},
        {"CrLfJapanese",
         "^(.)(.*)$",
         {S::Extended, true},
         "\\2\\1",
         "日本語\r\nかな\r\n",
         "本語日\r\nなか\r\n",
         2},
        {"EmptyMatches", "x*", {S::Basic, true}, "-", "xab", "-a-b-", 3},
        {"NothingToReplace", "z", {S::Basic, true}, "y", "abc", "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSearch search;
        ASSERT_TRUE(search.setPattern(c.pattern, c.options));
        // The text itself is not changed: the result names a range and its new bytes, and the
        // caller puts them in. With a count of 0 this must still give the old text.
        const TextSearch::Replaced r = search.replaceAll(c.text, 0, c.text.size(), c.replace);
        QByteArray result = c.text;
        result.replace(r.start, r.end - r.start, r.bytes);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(r.count, c.count);
    }
    // Within a span only: the matches that lie wholly inside it.
    TextSearch search;
    ASSERT_TRUE(search.setPattern("a", {S::Plain, true}));
    const QByteArray text = "aaaa";
    // The matches at 1 and 2 are replaced, giving "bb" for the range 1 to 3; those at 0 and 3 stay
    // outside.
    const TextSearch::Replaced r = search.replaceAll(text, 1, 3, "b");
    EXPECT_EQ((std::tuple{r.start, r.end, r.bytes, r.count}), (std::tuple{1, 3, "bb", 2}));
}

} // namespace
} // namespace ruvex
