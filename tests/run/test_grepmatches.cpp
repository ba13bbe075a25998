/*
 * Checks where grep finds its matches in a text, by byte offset, and how many lines match. The
 * real grep is run over awkward texts in a temporary folder, with invalid UTF-8 and CR LF among
 * them, and the matched bytes are cut out of the object again to prove the offsets. Fixed outputs
 * then test the parser, and the last test covers which templates qualify and the commands built
 * for them.
 */
#include "core/common.h"
#include "run/grepmatches.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <string>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// The matched bytes, one bracketed per match.
std::string shown(const QByteArray& text, const std::vector<GrepMatch>& matches) {
    std::string s;
    for (const GrepMatch& m : matches)
        s += "[" + text.mid(m.offset, m.length).toStdString() + "]";
    return s;
}

// Matches and lines are separate results. For "cat" in the first text the offsets are 2, 10 and
// 14, but only 2 lines match; the pattern "^" gives no match to show and still counts both lines.
// With "x$" the line "ax\r" does not match, as its CR stands between the x and the line end.
TEST(GrepMatches, RealGrepOffsetsOverAwkwardText) {
    const struct {
        const char* name;
        QString commandTemplate;
        QByteArray pattern;
        QByteArray object;
        std::string matches;
        qsizetype lines;
        bool ok;
    } cases[] = {
        {"ASCII", "grep com obj > res", "cat", "a cat\ndog\ncat cat\n", "[cat][cat][cat]", 2, true},
        {"Japanese", "grep com obj > res", "猫", "吾輩は猫である\n犬\n猫と猫\n", "[猫][猫][猫]", 2,
         true},
        {"Japanese after invalid bytes", "grep com obj > res", "名前", "\xff\xfe名前\n\x80名前x\n",
         "[名前][名前]", 2, true},
        // Whether "." takes an invalid byte depends on the locale; a match right after one does
        // not.
        {"match right after an invalid byte", "grep com obj > res", "c",
         "b\xff"
         "c\nbxc\n",
         "[c][c]", 2, true},
        {"CR LF lines", "grep com obj > res", "x$", "ax\r\nbx\n", "[x]", 1, true},
        {"the template's own option", "grep -i com obj > res", "abc", "ABC\nabc\n", "[ABC][abc]", 2,
         true},
        {"no match", "grep com obj > res", "zzz", "abc\n", "", 0, true},
        {"an empty match counts its line only", "grep com obj > res", "^", "a\nb\n", "", 2, true},
        {"pattern grep rejects", "grep com obj > res", "-E a{1", "a\n", "", 0, true},
        {"bracket grep rejects", "grep com obj > res", "[a", "a\n", "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        // The run is given only the object's size, so the work file must be in place before grep
        // starts.
        writeBytes(folder.file(ObjectWorkName), c.object);
        PlainBatchWaiter waiter;
        Failure failure;
        const GrepMatches found =
            grepMatchRun(folder.appDir(), c.commandTemplate, c.pattern + "\nrest", c.object.size(),
                         waiter, &failure);
        // A pattern that grep rejects is reported by ok and the console text, not as a Failure.
        EXPECT_FALSE(failure);
        EXPECT_EQ(found.ok, c.ok);
        EXPECT_EQ(shown(c.object, found.matches), c.matches);
        if (c.ok)
            EXPECT_EQ(found.lines, c.lines);
        else
            EXPECT_TRUE(found.console.contains("grep")) << found.console.toStdString();
    }
}

// The offset ends at the first colon, so "2:a:b" is the 3 bytes "a:b" at 2. In a text of 10 bytes
// a match at 9 is cut to length 1 and one at 10 is dropped, so a match never reaches past the end.
TEST(GrepMatches, OutputParsing) {
    const struct {
        const char* name;
        QByteArray output;
        qsizetype textSize;
        std::vector<GrepMatch> matches;
    } cases[] = {
        {"two", "0:ab\n5:c\n", 10, {{0, 2}, {5, 1}}},
        {"a match holding a colon", "2:a:b\n", 10, {{2, 3}}},
        {"no line end at the end", "3:xy", 10, {{3, 2}}},
        {"not an offset", "x:ab\n:a\n-1:a\n", 10, {}},
        {"beyond the text", "9:abc\n10:a\n", 10, {{9, 1}}},
        {"empty", "", 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grepMatchesParse(c.output, c.textSize), c.matches);
    }
}

// The first word must be exactly grep, with leading blanks allowed; other templates give an empty
// command.
TEST(GrepMatches, OnlyGrepTemplates) {
    EXPECT_TRUE(isGrepTemplate("grep com obj > res"));
    EXPECT_TRUE(isGrepTemplate("  grep -i com obj > res"));
    EXPECT_FALSE(isGrepTemplate("egrep com obj > res"));
    EXPECT_FALSE(isGrepTemplate("sed -f scr obj > res"));
    EXPECT_FALSE(isGrepTemplate("grepx com obj"));
    EXPECT_TRUE(grepMatchCommand("sed -f scr obj > res", "x").isEmpty());
    // One grep lists the matches with their offsets and a second counts the lines. The first one's
    // status is saved at once and returned at the end, because the second grep would otherwise
    // replace it. The template's own -i goes to both.
    EXPECT_EQ(grepMatchCommand("grep -i com obj > res", "ab\ncd"),
              "grep --color=never -h -o -b -i ab 'Object.$$$' > 'Matches.$$$'\nstatus=$?\n"
              "grep --color=never -h -c -i ab 'Object.$$$' > 'Count.$$$'\nexit $status\n");
}

} // namespace
