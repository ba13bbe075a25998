#include "core/common.h"
#include "run/scriptview.h"
#include "run/sedtrace.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <QDir>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using namespace ruvex;
using namespace ruvex::test;

namespace {

SedTraceRun sedTraceRun(const QString& appDir, const QString& commandTemplate,
                        const QByteArray& script, const QByteArray& object, BatchWaiter& waiter) {
    return std::get<SedTraceRun>(scriptViewRun(
        scriptView(ViewKind::Trace), RunInput{appDir, script, object, commandTemplate}, waiter));
}

// One step a line: "cycle:input command |pattern|hold| @script line", a cycle's end as "END";
// with outputs, then "+" and what the step printed, "$" for each line end.
std::string render(const SedTrace& trace, const std::vector<int>& lines, bool outputs = false) {
    std::string s;
    QByteArray before;
    for (const SedStep& step : trace.steps) {
        const int at =
            step.programIndex >= 0 ? lines[static_cast<std::size_t>(step.programIndex)] : -2;
        s += std::to_string(step.cycle) + ":" + std::to_string(step.inputLine) + " ";
        if (step.cycleEnd)
            s += "END |" + step.pattern.toStdString() + "|" + step.hold.toStdString() + "|";
        else
            s += sedSpaceText(step.command).toStdString() + " |" + step.pattern.toStdString() +
                 "|" + step.hold.toStdString() + "| @" + std::to_string(at);
        if (outputs && step.output != before)
            s += " +" + step.output.mid(before.size()).replace('\n', '$').toStdString();
        before = step.output;
        s += "\n";
    }
    return s;
}

SedTraceRun traced(const QByteArray& script, const QByteArray& object) {
    ProgramFolder folder;
    EXPECT_TRUE(folder.isValid());
    PlainBatchWaiter waiter;
    SedTraceRun run = sedTraceRun(folder.appDir(), "sed -f scr obj > res", script, object, waiter);
    EXPECT_FALSE(run.run.failure);
    return run;
}

TEST(SedTrace, RealSedStepsWithTheirSpaces) {
    const struct {
        const char* name;
        QByteArray script;
        QByteArray object;
        std::string steps;
    } cases[] = {
        {"hold, get, exchange", "1h\n2{G;x}\n", "a\nb\n",
         // An address that does not match is shown too, the block skipped to its end.
         "0:1 1 h |a|a| @0\n"
         "0:1 2 { |a|a| @1\n"
         "0:1 } |a|a| @1\n"
         "0:1 END |a|a|\n"
         "1:2 1 h |b|a| @0\n"
         "1:2 2 { |b|a| @1\n"
         "1:2 G |b\\na|a| @1\n"
         "1:2 x |a|b\\na| @1\n"
         "1:2 } |a|b\\na| @1\n"
         "1:2 END |a|b\\na|\n"},
        // N reads the next line: the step is on it, and so are the ones after it.
        {"N, P, D", "$!N\nP\nD\n", "a\nb\nc\n",
         "0:2 $! N |a\\nb|| @0\n"
         "0:2 P |a\\nb|| @1\n"
         "0:2 D |b|| @2\n"
         "0:3 $! N |b\\nc|| @0\n"
         "0:3 P |b\\nc|| @1\n"
         "0:3 D |c|| @2\n"
         "0:3 $! N |c|| @0\n"
         "0:3 P |c|| @1\n"
         "0:3 D |c|| @2\n"},
        {"branch to a label", ":top\ns/aa/a/\nt top\n", "aaa\n",
         "0:1 :top |aaa|| @0\n"
         "0:1 s/aa/a/ |aa|| @1\n"
         "0:1 t top |aa|| @2\n"
         "0:1 :top |aa|| @0\n"
         "0:1 s/aa/a/ |a|| @1\n"
         "0:1 t top |a|| @2\n"
         "0:1 :top |a|| @0\n"
         "0:1 s/aa/a/ |a|| @1\n"
         "0:1 t top |a|| @2\n"
         "0:1 END |a||\n"},
        {"commands on one line", "s/a/b/;s/b/c/\n", "a\n",
         "0:1 s/a/b/ |b|| @0\n"
         "0:1 s/b/c/ |c|| @0\n"
         "0:1 END |c||\n"},
        // The same command twice: each step is on its own line.
        {"a command again", "s/a/A/\ns/b/B/\ns/a/A/\n", "aba\n",
         "0:1 s/a/A/ |Aba|| @0\n"
         "0:1 s/b/B/ |ABa|| @1\n"
         "0:1 s/a/A/ |ABA|| @2\n"
         "0:1 END |ABA||\n"},
        // A block not entered goes on after its own end, not the first one.
        {"a block passed over", "/x/{\n/y/{\np\n}\n}\np\n", "a\n",
         "0:1 /x/ { |a|| @0\n"
         "0:1 } |a|| @4\n"
         "0:1 p |a|| @5\n"
         "0:1 END |a||\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SedTraceRun run = traced(c.script, c.object);
        EXPECT_EQ(run.fault, TraceFault::None) << run.console.toStdString();
        EXPECT_FALSE(run.cut);
        EXPECT_EQ(render(run.trace, sedProgramMap(run.trace.program, c.script)), c.steps);
    }
}

// A script whose output looks like the trace's own records, with N, branches, labels and a
// match over a line end, against the real sed --debug: each column, and what each step printed.
TEST(SedTrace, ColumnsOfAScriptWhoseOutputLooksLikeTheTrace) {
    const QByteArray script = "/^x/b skip\n"
                              "$!N\n"
                              "s/a\\nb/COMMAND: p\\nEND-OF-CYCLE:/p\n"
                              "t done\n"
                              "P\n"
                              "D\n"
                              ":skip\n"
                              "i\\\n"
                              "PATTERN: x\n"
                              "s/x/  regex[0] = 0-1 'x'/\n"
                              ":done\n";
    const SedTraceRun run = traced(script, "a\nb\nxc\nd\n");
    EXPECT_EQ(run.fault, TraceFault::None) << run.console.toStdString();
    EXPECT_EQ(render(run.trace, sedProgramMap(run.trace.program, script), true),
              "0:1 /^x/ b skip |a|| @0\n"
              "0:2 $! N |a\\nb|| @1\n"
              "0:2 s/a\\nb/COMMAND: p\\nEND-OF-CYCLE:/p |COMMAND: p\\nEND-OF-CYCLE:|| @2"
              " +COMMAND: p$END-OF-CYCLE:$\n"
              "0:2 t done |COMMAND: p\\nEND-OF-CYCLE:|| @3\n"
              "0:2 :done |COMMAND: p\\nEND-OF-CYCLE:|| @10\n"
              "0:2 END |COMMAND: p\\nEND-OF-CYCLE:|| +COMMAND: p$END-OF-CYCLE:$\n"
              "1:3 /^x/ b skip |xc|| @0\n"
              "1:3 :skip |xc|| @6\n"
              "1:3 i\\PATTERN: x\\n |xc|| @7 +PATTERN: x$\n"
              "1:3 s/x/  regex[0] = 0-1 'x'/ |  regex[0] = 0-1 'x'c|| @9\n"
              "1:3 :done |  regex[0] = 0-1 'x'c|| @10\n"
              "1:3 END |  regex[0] = 0-1 'x'c|| +  regex[0] = 0-1 'x'c$\n"
              "2:4 /^x/ b skip |d|| @0\n"
              "2:4 $! N |d|| @1\n"
              "2:4 s/a\\nb/COMMAND: p\\nEND-OF-CYCLE:/p |d|| @2\n"
              "2:4 t done |d|| @3\n"
              "2:4 P |d|| @4 +d$\n"
              "2:4 D |d|| @5\n");
    // All of it is what sed printed, and nothing else.
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    writeBytes(folder.file("s.sed"), script);
    writeBytes(folder.file("in.txt"), "a\nb\nxc\nd\n");
    QProcess sed;
    sed.start("sed", {"-f", folder.file("s.sed"), folder.file("in.txt")});
    ASSERT_TRUE(sed.waitForFinished());
    ASSERT_FALSE(run.trace.steps.empty());
    EXPECT_EQ(run.trace.steps.back().output, sed.readAllStandardOutput());
}

// The same trace read from the run's output alone, as when sed -i cannot run (a template that
// reads the object from its standard input): the match's line end is still the match's.
TEST(SedTrace, TheRunsOwnOutputAloneReadsByStructure) {
    const QByteArray mixed = "SED PROGRAM:\n"
                             "  $! N\n"
                             "  s/a\\nb/x/p\n"
                             "INPUT:   'STDIN' line 1\n"
                             "PATTERN: a\n"
                             "COMMAND: $! N\n"
                             "PATTERN: a\\nb\n"
                             "COMMAND: s/a\\nb/x/p\n"
                             "MATCHED REGEX REGISTERS\n"
                             "  regex[0] = 0-3 'a\n"
                             "b'\n"
                             "x\n"
                             "PATTERN: x\n"
                             "END-OF-CYCLE:\n"
                             "x\n";
    const SedTrace trace = sedTraceParse(mixed);
    EXPECT_EQ(render(trace, {0, 1}, true), "0:2 $! N |a\\nb|| @0\n"
                                           "0:2 s/a\\nb/x/p |x|| @1 +x$\n"
                                           "0:2 END |x|| +x$\n");
    // The trace without the output beside that output: the same.
    QByteArray debug = mixed;
    debug.replace("x\nPATTERN", "PATTERN").chop(2);
    EXPECT_EQ(render(sedTraceParse(debug, mixed), {0, 1}, true), render(trace, {0, 1}, true));
}

// Whatever the commands print and wherever sed prints it (at once, at the cycle's end, before
// the next line is read), the last step's output is all that sed printed, and nothing else.
TEST(SedTrace, TheOutputSoFarEndsAsSedsOwn) {
    const struct {
        QByteArray script, object;
    } cases[] = {
        {"a\\\nappended\n", "a\nb\n"},
        {"n\ns/./X/\n", "a\nb\nc\n"},
        {"=\nl\n", "a\tb\nc\n"},
        {"2q\n", "a\nb\nc\n"},
        {"w /dev/stdout\n", "a\nb\n"},
        {"$!N\nP\nD\n", "a\nb\nc\n"},
        {"i\\\nCOMMAND: p\ny/abc/xyz/\n", "abc\n"},
        {"s/b/\\n/\nP\nD\n", "abcbd\n"},
        {"p\n", "a\nno line end"},
        {"/b/c\\\nchanged\n", "a\nb\n"},
        {"1d\nG\n", "a\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const SedTraceRun run = traced(c.script, c.object);
        ProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        writeBytes(folder.file("s.sed"), c.script);
        writeBytes(folder.file("in.txt"), c.object);
        QProcess sed;
        sed.start("sed", {"-f", folder.file("s.sed"), folder.file("in.txt")});
        ASSERT_TRUE(sed.waitForFinished());
        ASSERT_FALSE(run.trace.steps.empty());
        EXPECT_EQ(run.trace.steps.back().output, sed.readAllStandardOutput());
        for (const SedStep& step : run.trace.steps)
            EXPECT_TRUE(step.cycleEnd || step.programIndex >= 0) << step.command.toStdString();
    }
}

// The second run's trace holds none of the script's output, even where that output is the
// trace's own words; what a stopped run's sed -i left behind goes.
TEST(SedTrace, TheSecondRunHasTheTraceAlone) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir().mkpath(folder.file(TraceCopyFolderName)));
    const QString left = folder.file(QString::fromLatin1(TraceCopyFolderName) + "/sedAb12Cd");
    writeBytes(left, "left");
    PlainBatchWaiter waiter;
    const SedTraceRun run =
        sedTraceRun(folder.appDir(), "sed -f scr obj > res", "p\n", "END-OF-CYCLE:\n", waiter);
    EXPECT_FALSE(run.run.failure);
    EXPECT_FALSE(QFile::exists(left));
    const QByteArray debug = readBytes(folder.file(TraceDebugWorkName));
    EXPECT_TRUE(debug.startsWith("SED PROGRAM:\n")) << debug.toStdString();
    EXPECT_EQ(debug.count("\nEND-OF-CYCLE:\n"), 1);
    // p prints its line, and the cycle's end prints it again.
    ASSERT_EQ(run.trace.steps.size(), 2u);
    EXPECT_EQ(run.trace.steps[0].output, "END-OF-CYCLE:\n");
    EXPECT_TRUE(run.trace.steps[1].cycleEnd);
    EXPECT_EQ(run.trace.steps[1].output, "END-OF-CYCLE:\nEND-OF-CYCLE:\n");
}

// A script that runs a command or writes a file is run once: the trace comes from that run.
TEST(SedTrace, AScriptThatRunsCommandsIsRunOnce) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    PlainBatchWaiter waiter;
    const SedTraceRun run = sedTraceRun(folder.appDir(), "sed -f scr obj > res",
                                        "e echo ran >> count\nw written\n", "a\nb\n", waiter);
    EXPECT_FALSE(run.run.failure);
    EXPECT_EQ(run.fault, TraceFault::None);
    EXPECT_EQ(readBytes(folder.file("count")), "ran\nran\n");
    EXPECT_EQ(readBytes(folder.file("written")), "a\nb\n");
    EXPECT_FALSE(run.trace.steps.empty());
}

// A template that gives sed the object on its standard input leaves sed -i nothing to edit: the
// trace is read from the run's own output alone.
TEST(SedTrace, AnObjectOnStandardInputIsTracedFromTheRunsOutput) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    PlainBatchWaiter waiter;
    const SedTraceRun run =
        sedTraceRun(folder.appDir(), "sed -f scr < obj > res", "$!N\np\n", "a\nb\n", waiter);
    EXPECT_FALSE(run.run.failure);
    EXPECT_EQ(run.fault, TraceFault::None) << run.console.toStdString();
    EXPECT_FALSE(readBytes(folder.file(TraceDebugWorkName)).startsWith("SED PROGRAM:"));
    EXPECT_EQ(render(run.trace, sedProgramMap(run.trace.program, "$!N\np\n"), true),
              "0:2 $! N |a\\nb|| @0\n"
              "0:2 p |a\\nb|| @1 +a$b$\n"
              "0:2 END |a\\nb|| +a$b$\n");
}

TEST(SedTrace, FailuresAndTheCut) {
    const SedTraceRun rejected = traced("s/a/\n", "a\n");
    EXPECT_EQ(rejected.fault, TraceFault::Rejected);
    EXPECT_TRUE(rejected.trace.steps.empty());
    EXPECT_TRUE(rejected.console.contains("unterminated")) << rejected.console.toStdString();

    QByteArray many;
    for (int i = 0; i < TraceLineLimit + 3; ++i)
        many += "x\n";
    const SedTraceRun cut = traced("p\n", many);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(std::count_if(cut.trace.steps.begin(), cut.trace.steps.end(),
                            [](const SedStep& step) { return !step.cycleEnd; }),
              TraceLineLimit);
    EXPECT_EQ(cut.trace.steps.back().inputLine, TraceLineLimit);

    bool more = true;
    EXPECT_EQ(firstLines("a\nb", 2, &more), "a\nb");
    EXPECT_FALSE(more);
    EXPECT_EQ(firstLines("a\nb\n", 1, &more), "a\n");
    EXPECT_TRUE(more);
    EXPECT_EQ(firstLines("a\nb\n", 2, &more), "a\nb\n");
    EXPECT_FALSE(more);
    EXPECT_TRUE(sedTraceCommand("gawk -f scr obj > res", "x").isEmpty());
}

// A sed that does not know --debug, found first on the PATH the batch inherits.
TEST(SedTrace, SedWithoutDebugIsToldApart) {
    ProgramFolder bin;
    ASSERT_TRUE(bin.isValid());
    writeBytes(bin.file("sed"),
               "#!/bin/sh\necho \"sed: unrecognized option '--debug'\" >&2\nexit 1\n");
    ASSERT_TRUE(QFile::setPermissions(
        bin.file("sed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.appDir()) + ":" + path);
    const SedTraceRun run = traced("p\n", "a\n");
    qputenv("PATH", path);
    EXPECT_EQ(run.fault, TraceFault::NoDebug);
    EXPECT_TRUE(run.trace.steps.empty());
}

// sed --debug writes every byte that is not printable ASCII as an octal escape (sign-extended
// from a char); the pane shows the text's own characters again.
TEST(SedTrace, SpacesShowTheirCharacters) {
    const struct {
        QByteArray shown;
        QString text;
    } cases[] = {
        {"\\o37777777743\\o37777777202\\o37777777212", "り"},
        {"\\o343\\o201\\o202x", "あx"},
        {"a\\nb\\\\c\\t", "a\\nb\\\\c\\t"}, // sed's own escapes stay
        {"\\o37777777777z", "\\xffz"},      // a byte that is no UTF-8
        {"\\o343\\o201", "\\xe3\\x81"},     // a character cut short
        {"\\o", "\\o"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sedSpaceText(c.shown), c.text) << c.shown.toStdString();

    // A command as sed prints it back: its pattern escaped, its replacement as it is.
    EXPECT_EQ(sedSpaceText("s/\\o37777777747\\o37777777614\\o37777777653/犬\n/"),
              QStringLiteral("s/猫/犬\\n/"));

    // The real sed's trace of a Japanese line.
    const SedTraceRun run = traced("h\n", "りんご\n");
    ASSERT_FALSE(run.trace.steps.empty());
    EXPECT_EQ(sedSpaceText(run.trace.steps[0].pattern), QStringLiteral("りんご"));
    EXPECT_EQ(sedSpaceText(run.trace.steps[0].hold), QStringLiteral("りんご"));
    const SedTraceRun cat = traced("s/猫/犬/\n", "猫\n");
    ASSERT_FALSE(cat.trace.steps.empty());
    EXPECT_EQ(sedSpaceText(cat.trace.steps[0].command), QStringLiteral("s/猫/犬/"));
    EXPECT_EQ(sedProgramMap(cat.trace.program, "s/猫/犬/\n"), std::vector<int>{0});
}

// Each step carries what the script has printed so far: its own p, and the cycle's autoprint
// on the cycle's end.
TEST(SedTrace, StepsCarryTheOutputSoFar) {
    const SedTraceRun run = traced("p\n", "a\nb\n");
    ASSERT_EQ(run.trace.steps.size(), 4u);
    EXPECT_EQ(run.trace.steps[0].output, "a\n");
    EXPECT_FALSE(run.trace.steps[0].cycleEnd);
    EXPECT_EQ(run.trace.steps[1].output, "a\na\n");
    EXPECT_TRUE(run.trace.steps[1].cycleEnd);
    EXPECT_EQ(run.trace.steps[2].output, "a\na\nb\n");
    EXPECT_EQ(run.trace.steps[3].output, "a\na\nb\nb\n");
}

} // namespace
