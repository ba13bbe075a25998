// What auto-run runs of a half-typed script: sandboxed sed and gawk, grep as it is, another tool
// only when allowed, and never a first line that would put shell syntax into the command.
#include "run/autorunguard.h"
#include "support/testutil.h"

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

} // namespace
} // namespace ruvex
