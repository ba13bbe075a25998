/*
 * Runs real gawk over small scripts and checks the execution counts its profile gives for each
 * script line. Script and input go through the profile view's run into a GawkProfileRun, whose
 * entries gawkProfileMap lays over the script's lines, and render turns the result into one short
 * string to compare. Parsing is also checked on fixed text with no gawk run, which tells a parsing
 * failure from a failing run.
 */
#include "core/common.h"
#include "run/gawkprofile.h"
#include "run/scriptview.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <string>

using namespace ruvex;
using namespace ruvex::test;

namespace {

GawkProfileRun gawkProfileRun(const QString& appDir, const QString& commandTemplate,
                              const QByteArray& script, const QByteArray& object,
                              BatchWaiter& waiter) {
    return std::get<GawkProfileRun>(scriptViewRun(
        scriptView(ViewKind::Profile), RunInput{appDir, script, object, commandTemplate}, waiter));
}

// One script line each: its count, "!" when a statement on it never ran, "." when nothing
// of the profile was found on it.
std::string render(const std::vector<ProfileLine>& lines) {
    std::string s;
    for (const ProfileLine& l : lines) {
        if (!s.empty())
            s += " ";
        // A matched line can still lack a count: it prints "-!" if its statement never ran, while
        // a pattern tested three times whose body never ran prints "3!".
        if (!l.matched)
            s += ".";
        else
            s += (l.count >= 0 ? std::to_string(l.count) : "-") + (l.neverRan ? "!" : "");
    }
    return s;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so need a void function.
GawkProfileRun profiled(const QByteArray& script, const QByteArray& object) {
    ProgramFolder folder;
    EXPECT_TRUE(folder.isValid());
    PlainBatchWaiter waiter;
    GawkProfileRun run =
        gawkProfileRun(folder.appDir(), "gawk -f scr obj > res", script, object, waiter);
    EXPECT_FALSE(run.run.failure);
    return run;
}

TEST(GawkProfile, RealCountsOfRulesLoopsAndFunctions) {
    const struct {
        const char* name;
        QByteArray script;
        QByteArray object;
        std::string lines;
    } cases[] = {
        {"rules", "/a/ { n++ }\n/zzz/ { print \"never\" }\nEND { print n }\n", "a\nb\na\n",
         "3 3! 1 ."},
        // gawk counts a loop by its body, and "} else {" as the branch taken.
        {"loop", "{\n  for (i = 0; i < 3; i++)\n    s += i\n}\nEND { print s }\n", "x\ny\n",
         "2 6 6 . 1 ."},
        {"function, listed last by gawk",
         "function twice(x) {\n  return 2 * x\n}\n{ t += twice($1) }\nEND { print t }\n", "1\n2\n",
         "2 2 . 2 1 ."},
        {"branch never taken", "{\n  if ($1 > 5)\n    big++\n  else\n    small++\n}\n", "1\n2\n",
         "2 2 -! 2 2 . ."},
        // A rule's brace alone on its line has the rule's count, as gawk gives it; one on the
        // statement's line leaves the statement's count alone.
        {"brace alone", "{ n++ }\n\n{  # counted\n  if (NR > 1)\n    next\n  m++\n}\n", "a\nb\nc\n",
         "3 . 3 3 2 1 . ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GawkProfileRun run = profiled(c.script, c.object);
        EXPECT_TRUE(run.ok) << run.console.toStdString();
        EXPECT_EQ(render(gawkProfileMap(run.entries, c.script)), c.lines);
    }
}

TEST(GawkProfile, ScriptGawkRejectsGivesNoProfile) {
    const GawkProfileRun run = profiled("BEGIN {\n", "a\n");
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.entries.empty());
    EXPECT_TRUE(run.console.contains("gawk:")) << run.console.toStdString();
    EXPECT_TRUE(gawkProfileCommand("sed -f scr obj > res", "x").isEmpty());
    // The work names stand in single quotes because the shell would otherwise replace $$ with its
    // process id.
    EXPECT_EQ(gawkProfileCommand("gawk -f scr obj > res", "x"),
              "gawk --profile='Profile.$$$' -f 'Script.$$$' 'Object.$$$' > 'ProfileOut.$$$'\n");
}

TEST(GawkProfile, ProfileParsing) {
    // The number in front is the count and the "# 2" after a brace is the body's count. Lines with
    // neither, such as the print, get -1, and comments and closing braces give no entry.
    const QByteArray profile = "\t# gawk profile\n\n\t# Rule(s)\n\n"
                               "     3  /a/ { # 2\n"
                               "     2  \tn++\n"
                               "\t}\n"
                               "     3  /z/ {\n"
                               "\t\tprint \"never\"\n"
                               "\t}\n";
    const std::vector<ProfileEntry> entries = gawkProfileParse(profile);
    // ASSERT, since the lines below index the entries.
    ASSERT_EQ(entries.size(), std::size_t(4));
    EXPECT_EQ(entries[0].text, "/a/");
    EXPECT_EQ(entries[0].count, 3);
    EXPECT_EQ(entries[0].bodyCount, 2);
    EXPECT_EQ(entries[1].text, "n++");
    EXPECT_EQ(entries[1].count, 2);
    EXPECT_EQ(entries[2].text, "/z/ {");
    EXPECT_EQ(entries[3].text, "print \"never\"");
    EXPECT_EQ(entries[3].count, -1);
}

} // namespace
