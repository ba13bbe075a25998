// What auto-run runs of a half-typed script: sandboxed sed and gawk, grep as it is, another tool
// only when allowed, and never a first line that would put shell syntax into the command or
// give the tool an option or a file not known to be harmless.
#include "run/autorunguard.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

// Single quotes and a backslash shield what follows, but double quotes still let $( ) through, so
// "a|b" in double quotes is plain and "$(touch x)" in them is not. A # counts after a blank but
// not inside a word, and a quote left open counts as syntax.
TEST(AutoRunGuard, ShellSyntaxInALine) {
    const struct {
        const char* line;
        bool syntax;
    } cases[] = {
        {"com", false},          {"a.*b", false},
        {"-i -E b+", false},     {"a{2}", false},
        {"'a; b'", false},       {"\"a|b\"", false},
        {"a\\;b", false},        {"x#y", false},
        {"foo; rm -rf x", true}, {"a | b", true},
        {"a && b", true},        {"a > out", true},
        {"a < in", true},        {"$(touch x)", true},
        {"`touch x`", true},     {"\"$(touch x)\"", true},
        {"$HOME", true},         {"a # rest", true},
        {"(a)", true},           {"'open", true},
        {"\"open", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isShellSyntax(c.line), c.syntax) << c.line;
}

// The script's first line matters only where the template holds com: the gawk script has
// parentheses and quotes but is read from a file, so it passes. Lines after the first are not
// checked.
TEST(AutoRunGuard, PlanOfEachKindOfTool) {
    const struct {
        const char* what;
        QString commandTemplate;
        QByteArray script;
        bool allowed;
        AutoRunGuard guard;
        // For sed and gawk, --sandbox goes right after the tool's name, ahead of its other
        // options, and leading blanks are dropped.
        QString runs; // the template run; empty: none
    } cases[] = {
        {"sed", "sed -f scr obj > res", "w out\n", false, AutoRunGuard::Sandboxed,
         "sed --sandbox -f scr obj > res"},
        {"sed -E", "  sed -E -f scr obj > res", "p", false, AutoRunGuard::Sandboxed,
         "sed --sandbox -E -f scr obj > res"},
        {"gawk", "gawk -f scr obj > res", "BEGIN { system(\"x\") }", false, AutoRunGuard::Sandboxed,
         "gawk --sandbox -f scr obj > res"},
        {"grep", "grep com obj > res", "a.*b\nrest", false, AutoRunGuard::ReadsOnly,
         "grep com obj > res"},
        {"grep with ; on its first line", "grep com obj > res", "foo; rm -rf x", false,
         AutoRunGuard::ShellSyntax, ""},
        {"; on a later line only", "grep com obj > res", "foo\n; rm x", false,
         AutoRunGuard::ReadsOnly, "grep com obj > res"},
        {"com in sed", "sed -e com obj > res", "$(touch x)", false, AutoRunGuard::ShellSyntax, ""},
        {"a shell, not allowed", "sh scr > res", "echo", false, AutoRunGuard::NotAllowed, ""},
        {"a shell, allowed", "sh scr > res", "echo", true, AutoRunGuard::Allowed, "sh scr > res"},
        {"awk may be any awk", "awk -f scr obj > res", "{}", false, AutoRunGuard::NotAllowed, ""},
        {"sedx is not sed", "sedx -f scr obj > res", "p", false, AutoRunGuard::NotAllowed, ""},
        {"no language", "", "p", true, AutoRunGuard::NotAllowed, ""},
    };
    // Names must match exactly, so sedx and awk get no sandbox and are not run unless allowed. An
    // empty template runs nothing even when allowed is true.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AutoRunPlan plan = autoRunPlan(c.commandTemplate, c.script, c.allowed);
        EXPECT_EQ(plan.guard, c.guard);
        // A refused plan must carry an empty template, so there is no command left to run by
        // mistake.
        EXPECT_EQ(plan.commandTemplate, c.runs);
    }
}

// The first line may give the tool options: only those known to be harmless while typing run;
// the word that holds the run is the one the user typed.
TEST(AutoRunGuard, OptionsAndFilesTheFirstLineGivesTheTool) {
    const struct {
        const char* tool; // its template: "<tool> com obj > res" unless given
        QByteArray line;
        QString held; // empty: it runs
        QString commandTemplate = {};
    } cases[] = {
        {"sed", "s/a/b/", ""},
        {"sed", "-n p", ""},
        {"sed", "-nE s/a+/b/p", ""},
        {"sed", "-n -E -r -s -z -u --posix --debug p", ""},
        {"sed", "--quiet --regexp-extended --separate --null-data p", ""},
        {"sed", "-e p -e s/a/b/", ""},
        {"sed", "--expression=p -ne 's/a b/c/p'", ""},
        {"sed", "-n p 'Object.$$$'", ""},
        {"sed", "-i s/hello/X/ /some/file", "-i"},
        {"sed", "-ni s/a/b/", "-ni"},
        {"sed", "-i.bak s/a/b/", "-i.bak"},
        {"sed", "--in-place s/a/b/", "--in-place"},
        {"sed", "--in-pl s/a/b/", "--in-pl"},
        {"sed", "s/a/b/ -i", "-i"},       // after an operand, getopt still takes it
        {"sed", "-s -E -i s/a/b/", "-i"}, // a harmless one first
        {"sed", "-'i' s/a/b/", "-i"},     // quotes make no other word
        {"sed", "-f /dev/zero", "-f"},    // a script read from elsewhere
        {"sed", "-l 5 p", "-l"},
        {"sed", "s/a/b/ /etc/passwd", "/etc/passwd"},
        {"sed", "-e p /etc/passwd", "/etc/passwd"},
        {"sed", "-n -- -i", ""},               // after --, -i is the script
        {"sed", "-n -- p -i", "-i"},           // ... and later words files
        {"sed", "{-i,s/a/b/}", "{-i,s/a/b/}"}, // a shell's brace expansion
        {"sed", "s/a/b/", "", "sed -e com obj > res"},
        {"sed", "-i", "-i", "sed -e p com obj > res"},
        {"sed", "s/a/ -i /", "", "sed 'com' obj > res"}, // one quoted word
        {"sed", "s/a/' -i '/", "-i", "sed 'com' obj > res"},
        {"gawk", "'{ print }'", ""},
        {"gawk", "{print}", ""},
        {"gawk", "{x=1}{print..}", "{x=1}{print..}"},
        {"gawk", "{ print }", "print"}, // unquoted, its words are files to gawk
        {"gawk", "-F: -v x=1 --posix --traditional '{ print $1 }'", ""},
        {"gawk", "-F : --field-separator=: --assign=x=1 -P -c 1", ""},
        {"gawk", "-e 1 x=2", ""}, // an assignment operand
        {"gawk", "-o/tmp/x 1", "-o/tmp/x"},
        {"gawk", "-o 1", "-o"},
        {"gawk", "--pretty-print=marker 1", "--pretty-print=marker"},
        {"gawk", "--dump-variables=marker 1", "--dump-variables=marker"},
        {"gawk", "--profile=marker 1", "--profile=marker"},
        {"gawk", "--debug 1", "--debug"},
        {"gawk", "-D 1", "-D"},
        {"gawk", "-W dump-variables 1", "-W"},
        {"gawk", "-i inc 1", "-i"},
        {"gawk", "-l ext 1", "-l"},
        {"gawk", "-f /dev/zero", "-f"},
        {"gawk", "1 /etc/passwd", "/etc/passwd"},
        {"grep", "a.*b", ""},
        {"grep", "-i -v -w -x -c -n -b -h -H -s -a -E -F -P 'a b'", ""},
        {"grep", "-m 2 -A 1 -B1 -C 3 -2 --color=never -e a -e b", ""},
        {"grep", "-d skip --directories=read a", ""},
        {"grep", "-f 'Script.$$$'", ""},
        {"grep", "-f /dev/zero", "-f"},
        {"grep", "-f/dev/zero", "-f/dev/zero"},
        {"grep", "--file=/dev/zero", "--file=/dev/zero"},
        {"grep", "-if /dev/zero", "-if"},
        {"grep", "-r root /", "-r"},
        {"grep", "-R root /", "-R"},
        {"grep", "-ir root", "-ir"},
        {"grep", "--recursive root", "--recursive"},
        {"grep", "-d recurse root", "-d"},
        {"grep", "-drecurse root", "-drecurse"},
        {"grep", "-D read a", "-D"},
        {"grep", "--devices=read a", "--devices=read"},
        {"grep", "--include=x a", "--include=x"},
        {"grep", "--exclude=x a", "--exclude=x"},
        {"grep", "--exclude-dir=x a", "--exclude-dir=x"},
        {"grep", "--inc=x a", "--inc=x"}, // a prefix getopt would take for --include
        {"grep", "root /", "/"},
        {"grep", "-e root /etc/passwd", "/etc/passwd"},
        {"grep", "a /", "/", "egrep com obj > res"},
        {"grep", "-f", "-f", "grep com obj > res"}, // -f would read the object as patterns
    };
    for (const auto& c : cases) {
        const QString commandTemplate = c.commandTemplate.isEmpty()
                                            ? QString::fromLatin1(c.tool) + u" com obj > res"_qs
                                            : c.commandTemplate;
        SCOPED_TRACE(commandTemplate.toStdString() + " / " + c.line.toStdString());
        const AutoRunPlan plan = autoRunPlan(commandTemplate, c.line + "\nrest\n", false);
        EXPECT_EQ(plan.held, c.held);
        EXPECT_EQ(plan.runs(), c.held.isEmpty());
        EXPECT_EQ(plan.guard == AutoRunGuard::ToolOption, !c.held.isEmpty());
    }
}

// A pattern of the first line that the shell would make into file names of the program folder.
TEST(AutoRunGuard, PatternsThatNameFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::writeBytes(folder.filePath(u"Ruvex.cfg"_qs), "");
    const struct {
        QByteArray line;
        QString held;
    } cases[] = {
        {"a.*b", ""}, // names no file there
        {"R*", "R*"}, // Ruvex.cfg
        {"'R*'", ""}, // quoted: the pattern itself
        {"R\\*", ""},   {"Ruvex.cf?", "Ruvex.cf?"},
        {"a /*", "/*"}, // elsewhere: held whatever is there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const AutoRunPlan plan =
            autoRunPlan(u"grep com obj > res"_qs, c.line, false, folder.path());
        EXPECT_EQ(plan.held, c.held);
    }
}

} // namespace
} // namespace ruvex

namespace ruvex {
namespace {

// The language's own options (the script window's switches, or words written into Ruvex.cf4)
// go through the same rule as the first line's: one the guard does not know to be harmless
// holds the auto-run for F5, the word told; harmless ones run in the sandbox as F5 runs them.
TEST(AutoRunGuard, TheLanguagesOptionsAreHeldAsTheFirstLinesAre) {
    const struct {
        QString commandTemplate;
        QStringList options;
        AutoRunGuard guard;
        QString runs; // the template the auto-run runs; empty: held
        QString held;
    } cases[] = {
        {"sed -f scr obj > res",
         {"-n", "-E"},
         AutoRunGuard::Sandboxed,
         "sed --sandbox -n -E -f scr obj > res",
         ""},
        {"sed -f scr obj > res", {"-i"}, AutoRunGuard::ToolOption, "", "-i"},
        {"sed -f scr obj > res",
         {"-n", "--in-place=.bak"},
         AutoRunGuard::ToolOption,
         "",
         "--in-place=.bak"},
        {"sed -f scr obj > res", {"-s", "other.txt"}, AutoRunGuard::ToolOption, "", "other.txt"},
        {"gawk -f scr obj > res",
         {"-F", ",", "-v", "x=a b"},
         AutoRunGuard::Sandboxed,
         "gawk --sandbox -F , -v 'x=a b' -f scr obj > res",
         ""},
        {"gawk -f scr obj > res", {"-o"}, AutoRunGuard::ToolOption, "", "-o"},
        {"grep com obj > res",
         {"-i", "-w"},
         AutoRunGuard::ReadsOnly,
         "grep -i -w com obj > res",
         ""},
        {"grep com obj > res", {"-r"}, AutoRunGuard::ToolOption, "", "-r"},
        {"grep -e x obj > res", {"-f", "/etc/passwd"}, AutoRunGuard::ToolOption, "", "-f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandTemplate.toStdString() + " " + c.options.join(u' ').toStdString());
        const AutoRunPlan plan = autoRunPlan(c.commandTemplate, "pattern\n", false, {}, c.options);
        EXPECT_EQ(plan.guard, c.guard);
        EXPECT_EQ(plan.commandTemplate, c.runs);
        EXPECT_EQ(plan.held, c.held);
        EXPECT_EQ(plan.heldOption, !c.held.isEmpty());
    }
    // The first line's own word is told as the first line's.
    const AutoRunPlan first = autoRunPlan("sed com obj > res", "-i -e p", false, {}, {"-n"});
    EXPECT_EQ(first.held, "-i");
    EXPECT_FALSE(first.heldOption);
}

} // namespace
} // namespace ruvex
