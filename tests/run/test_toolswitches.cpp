// The language's own option words put into its template: each reaches the tool as one argument
// exactly, whatever it holds; an option the template gives is not given twice; a switch taken
// out removes only what it put in.
#include "run/commandline.h"
#include "run/toolswitches.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

// The arguments the tool gets from the expanded line: the tool is a shell function that prints
// each of them and a NUL.
QStringList argumentsGiven(const QString& commandTemplate, const QByteArray& script) {
    // The first word of the template, leading blanks ignored, names the shell function that stands
    // in for the tool.
    const QString tool = commandTemplate.trimmed().section(u' ', 0, 0);
    // The shell looks up functions before programs in PATH, so the real sed, grep or gawk is not
    // run. A for without a list walks the function's own arguments, and a NUL ends each one
    // because an argument can hold blanks and newlines but no NUL.
    const QByteArray batch = tool.toUtf8() + "() { for a; do printf '%s\\0' \"$a\"; done; }\n" +
                             commandLineMake(commandTemplate, script) + '\n';
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(batch)});
    EXPECT_TRUE(sh.waitForFinished());
    // Since a NUL follows each argument, the split leaves an empty piece at the end: -n NUL -E NUL
    // gives "-n", "-E" and "". The next line takes that piece off.
    QStringList out = QString::fromUtf8(sh.readAllStandardOutput()).split(QChar(0));
    out.removeLast();
    return out;
}

// Checks the new words after a real shell has read the line, so the quoting is judged by what
// arrives and not by how it is written.
TEST(ToolSwitches, EachWordReachesTheToolAsOneArgument) {
    const struct {
        const char* what;
        QString commandTemplate;
        // An option and its value are two entries, so -F with a blank in its value is {"-F", "a
        // b"}.
        QStringList options;
        // In the order they arrive: the new words come right after the tool's name, before the
        // template's own options. Script.$$$ and Object.$$$ are what scr and obj expand to.
        QStringList given; // the tool's arguments
    } cases[] = {
        {"flags", "sed -f scr obj", {"-n", "-E"}, {"-n", "-E", "-f", "Script.$$$", "Object.$$$"}},
        {"a blank",
         "gawk -f scr obj",
         {"-F", "a b"},
         {"-F", "a b", "-f", "Script.$$$", "Object.$$$"}},
        {"a quote", "gawk -f scr", {"-F", "it's \"x\""}, {"-F", "it's \"x\"", "-f", "Script.$$$"}},
        {"expansions",
         "gawk -f scr",
         {"-v", "x=$HOME `id` $(id) \\ *"},
         {"-v", "x=$HOME `id` $(id) \\ *", "-f", "Script.$$$"}},
        {"a newline",
         "gawk -f scr",
         {"-v", "x=one\ntwo"},
         {"-v", "x=one\ntwo", "-f", "Script.$$$"}},
        {"placeholders",
         "gawk -f scr",
         {"-F", "com", "-v", "s=scrobjres;comcom"},
         {"-F", "com", "-v", "s=scrobjres;comcom", "-f", "Script.$$$"}},
        {"beside com",
         "grep com obj",
         {"-i", "-e", "res"},
         {"-i", "-e", "res", "first", "Object.$$$"}},
        {"an option the template gives",
         "sed -n -f scr",
         {"-n", "-E"},
         {"-E", "-n", "-f", "Script.$$$"}},
        {"in a cluster", "sed -nE -f scr", {"-E", "-z", "-n"}, {"-z", "-nE", "-f", "Script.$$$"}},
        {"by another name",
         "sed -r --quiet -f scr",
         {"-E", "-n", "-s"},
         {"-s", "-r", "--quiet", "-f", "Script.$$$"}},
        {"grep's -y", "grep -y com obj", {"-i", "-w"}, {"-w", "-y", "first", "Object.$$$"}},
        {"the template's -F", "gawk -F: -f scr", {"-F", ","}, {"-F:", "-f", "Script.$$$"}},
        {"an assignment by name",
         "gawk -v x=1 -f scr",
         {"-v", "x=2", "-v", "y=3"},
         {"-v", "y=3", "-v", "x=1", "-f", "Script.$$$"}},
        {"given twice",
         "gawk -f scr",
         {"-v", "x=1", "-v", "x=2", "-F", ":", "-F", ";"},
         {"-v", "x=1", "-F", ":", "-f", "Script.$$$"}},
        {"a template's value is no option",
         "grep -e -i obj",
         {"-i"},
         {"-i", "-e", "-i", "Object.$$$"}},
        {"another tool", "cat obj", {"-A", "a b"}, {"-A", "a b", "Object.$$$"}},
    };
    // Options are matched by meaning, not spelling: -nE already gives -n and -E, so of -E -z -n
    // only -z goes in, and -r stands for -E as --quiet does for -n. A -v is matched by its
    // variable, so with x=1 in the template x=2 is left out and y=3 goes in. Of two new values for
    // one variable, or for -F, the first is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SwitchedTemplate switched = templateSwitched(c.commandTemplate, c.options);
        // The script has two lines because com becomes the first one alone, which is why the grep
        // cases expect "first".
        EXPECT_EQ(argumentsGiven(switched.commandTemplate, "first\nsecond"), c.given)
            << switched.commandTemplate.toStdString();
        // The inserted words are where the range says, and hold no placeholder.
        const QByteArray inserted =
            switched.commandTemplate.toUtf8().mid(switched.from, switched.to - switched.from);
        // The template is expanded after the words are put in, so a value such as "com" must be
        // written without those letters standing together, or it could be replaced by the script's
        // text.
        for (const char* placeholder : {"scr", "obj", "res", "com"})
            EXPECT_FALSE(inserted.contains(placeholder)) << inserted.toStdString();
    }
}

// With nothing to add the text must come back exactly, leading blanks included. An option the
// template already gives adds nothing, whatever its value (-F: against -F ,), and an empty
// template has no tool to take one.
TEST(ToolSwitches, WithoutNewOptionsTheTemplateIsAsItWas) {
    const struct {
        QString commandTemplate;
        QStringList options;
    } cases[] = {
        {"sed -f scr obj > res", {}},
        {"  grep com obj > res", {}},
        {"sed -n -f scr obj > res", {"-n"}},
        {"gawk -F: -f scr obj > res", {"-F", ","}},
        {"", {"-n"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(switchedTemplate(c.commandTemplate, c.options), c.commandTemplate)
            << c.commandTemplate.toStdString();
}

TEST(ToolSwitches, TakingASwitchOutRemovesOnlyWhatItPutIn) {
    const QString F = "-F", v = "-v";
    // Ticked then unticked over a template that gives it: the template's stays.
    const QStringList ticked = optionsWithFlag(SwitchTool::Sed, {}, "-n", true);
    // The list takes -n although the template gives it too; the repeat is left out only when the
    // list is put into the template.
    EXPECT_EQ(ticked, QStringList{"-n"});
    EXPECT_EQ(switchedTemplate("sed -n -f scr", ticked), "sed -n -f scr");
    // Unticking empties the list and never edits the template, so the -n written there stays.
    EXPECT_EQ(
        switchedTemplate("sed -n -f scr", optionsWithFlag(SwitchTool::Sed, ticked, "-n", false)),
        "sed -n -f scr");
    const struct {
        const char* what;
        QStringList before, after;
        std::function<QStringList(const QStringList&)> change;
    } cases[] = {
        {"a flag",
         {"-n", "-E"},
         {"-E"},
         [](const QStringList& o) { return optionsWithFlag(SwitchTool::Sed, o, "-n", false); }},
        {"a flag put in once",
         {"-E"},
         {"-E", "-n"},
         [](const QStringList& o) {
             // Setting a flag that is already set adds no second one; a new flag goes at the end
             // of the list.
             return optionsWithFlag(SwitchTool::Sed,
                                    optionsWithFlag(SwitchTool::Sed, o, "-n", true), "-n", true);
         }},
        {"not the value of -e",
         {"-e", "-i", "-i"},
         {"-e", "-i"},
         [](const QStringList& o) { return optionsWithFlag(SwitchTool::Grep, o, "-i", false); }},
        {"not a cluster",
         {"-iw"},
         {"-iw"},
         [](const QStringList& o) { return optionsWithFlag(SwitchTool::Grep, o, "-i", false); }},
        {"-F emptied",
         {"-F", ":", "-v", "a=1"},
         {"-v", "a=1"},
         [&](const QStringList& o) { return optionsWithValue(SwitchTool::Gawk, o, F, ""); }},
        {"-F changed",
         {"-F", ":"},
         {"-F", ";"},
         [&](const QStringList& o) { return optionsWithValue(SwitchTool::Gawk, o, F, ";"); }},
        {"-v emptied, -F's value kept",
         {"-F", "-v", "-v", "a=1"},
         {"-F", "-v"},
         [&](const QStringList& o) { return optionsWithValues(SwitchTool::Gawk, o, v, {}); }},
        {"-v set",
         {"-v", "a=1", "-n"},
         {"-n", "-v", "b=2", "-v", "c=3"},
         [&](const QStringList& o) {
             // The old -v pairs go, the empty value is skipped, and the new pairs are put at the
             // end, after -n.
             return optionsWithValues(SwitchTool::Gawk, o, v, {"b=2", "", "c=3"});
         }},
    };
    // The list is read as options with their values, not word by word: in -e -i -i the first -i is
    // the value of -e, so only the second is removed. A cluster such as -iw is left whole.
    for (const auto& c : cases)
        EXPECT_EQ(c.change(c.before), c.after) << c.what;
    // Here the last -v is the value of -F, not the start of another assignment.
    EXPECT_EQ(optionValue(SwitchTool::Gawk, {"-v", "a=1", "-F", "-v"}, F), "-v");
    EXPECT_EQ(optionValues(SwitchTool::Gawk, {"-v", "a=1", "-F", "-v", "-v", "b"}, v),
              (QStringList{"a=1", "b"}));
}

// The whole first word decides, after any leading blanks: egrep counts as grep, while sedx and awk
// get no switches.
TEST(ToolSwitches, TheToolDecidesTheSwitches) {
    const struct {
        QString commandTemplate;
        SwitchTool tool;
    } cases[] = {
        {"sed -f scr obj > res", SwitchTool::Sed},
        {"  sed -E -f scr", SwitchTool::Sed},
        {"grep com obj > res", SwitchTool::Grep},
        {"egrep com obj", SwitchTool::Grep},
        {"gawk -f scr obj", SwitchTool::Gawk},
        {"sedx -f scr", SwitchTool::None},
        {"awk -f scr", SwitchTool::None},
        {"cat obj > res", SwitchTool::None},
        {"", SwitchTool::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(switchToolOf(c.commandTemplate), c.tool) << c.commandTemplate.toStdString();
    // The lists are compared in order, so moving a flag within one fails here too.
    EXPECT_EQ(toolFlags(SwitchTool::Sed), (QStringList{"-n", "-E", "-z", "-s"}));
    EXPECT_EQ(toolFlags(SwitchTool::Grep),
              (QStringList{"-i", "-v", "-w", "-x", "-o", "-c", "-n", "-F", "-E"}));
    EXPECT_TRUE(toolFlags(SwitchTool::Gawk).isEmpty());
    EXPECT_TRUE(takesValues(SwitchTool::Gawk));
    EXPECT_TRUE(templateGives("sed -r -f scr", "-E"));
    EXPECT_TRUE(templateGives("grep --ignore-case com obj", "-i"));
    // The -i is the pattern that -e takes, so the template does not give the flag.
    EXPECT_FALSE(templateGives("grep -e -i obj", "-i"));
    EXPECT_TRUE(templateGives("gawk -F: -f scr", "-F"));
    // A word after > names the output file and is no argument of the tool.
    EXPECT_FALSE(templateGives("sed -f scr obj > -n", "-n"));
}

} // namespace
} // namespace ruvex
