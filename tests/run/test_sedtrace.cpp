#include "core/common.h"
#include "run/sedtrace.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <string>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// One step a line: "cycle:input command |pattern|hold| @script line".
std::string render(const SedTrace& trace, const std::vector<int>& lines) {
    std::string s;
    for (const SedStep& step : trace.steps) {
        const int at =
            step.programIndex >= 0 ? lines[static_cast<std::size_t>(step.programIndex)] : -2;
        s += std::to_string(step.cycle) + ":" + std::to_string(step.inputLine) + " " +
             step.command.toStdString() + " |" + step.pattern.toStdString() + "|" +
             step.hold.toStdString() + "| @" + std::to_string(at) + "\n";
    }
    return s;
}

SedTraceRun traced(const QByteArray& script, const QByteArray& object) {
    ProgramFolder folder;
    EXPECT_TRUE(folder.isValid());
    PlainBatchWaiter waiter;
    Failure failure;
    SedTraceRun run =
        sedTraceRun(folder.appDir(), "sed -f scr obj > res", script, object, waiter, &failure);
    EXPECT_FALSE(failure);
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
         "1:2 1 h |b|a| @0\n"
         "1:2 2 { |b|a| @1\n"
         "1:2 G |b\\na|a| @1\n"
         "1:2 x |a|b\\na| @1\n"
         "1:2 } |a|b\\na| @1\n"},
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
         "0:1 t top |a|| @2\n"},
        {"commands on one line", "s/a/b/;s/b/c/\n", "a\n",
         "0:1 s/a/b/ |b|| @0\n"
         "0:1 s/b/c/ |c|| @0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SedTraceRun run = traced(c.script, c.object);
        EXPECT_EQ(run.fault, TraceFault::None) << run.console.toStdString();
        EXPECT_FALSE(run.cut);
        EXPECT_EQ(render(run.trace, sedProgramMap(run.trace.program, c.script)), c.steps);
    }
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
    EXPECT_EQ(cut.trace.steps.size(), std::size_t(TraceLineLimit));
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

    // The real sed's trace of a Japanese line.
    const SedTraceRun run = traced("h\n", "りんご\n");
    ASSERT_FALSE(run.trace.steps.empty());
    EXPECT_EQ(sedSpaceText(run.trace.steps[0].pattern), QStringLiteral("りんご"));
    EXPECT_EQ(sedSpaceText(run.trace.steps[0].hold), QStringLiteral("りんご"));
}

// Each step carries what the script has printed so far: its own p and the cycles' autoprint.
TEST(SedTrace, StepsCarryTheOutputSoFar) {
    const SedTraceRun run = traced("p\n", "a\nb\n");
    ASSERT_EQ(run.trace.steps.size(), 2u);
    EXPECT_EQ(run.trace.steps[0].output, "a\na\n");
    EXPECT_EQ(run.trace.steps[1].output, "a\na\nb\nb\n");
}

} // namespace
