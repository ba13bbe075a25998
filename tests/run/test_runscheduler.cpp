// The run scheduler with a source of its own and the real tools: which run goes when, and what
// it reports, without a window.
#include "run/runscheduler.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class FakeSource : public RunSource {
public:
    QByteArrayView script() const override { return script_; }
    QByteArrayView object() const override { return object_; }
    std::optional<RunLanguage> language() const override { return language_; }
    bool autoRunOn() const override { return autoRun_; }
    bool languageAllowed(const QString& name) const override { return allowed_.contains(name); }
    std::optional<RunSelection> selection() const override { return selection_; }
    Chain chain() const override { return chain_.steps.isEmpty() ? RunSource::chain() : chain_; }
    std::optional<RunLanguage> languageNamed(const QString& name) const override {
        for (const RunLanguage& lang : langs_)
            if (lang.name == name)
                return lang;
        return RunSource::languageNamed(name);
    }
    int currentStep() const override { return current_; }

    Chain chain_;
    QList<RunLanguage> langs_;
    int current_ = 0;
    QByteArray script_;
    QByteArray object_;
    std::optional<RunLanguage> language_;
    bool autoRun_ = false;
    QStringList allowed_;
    std::optional<RunSelection> selection_;
};

// Stops the batch as soon as it has started, as a user's Stop would.
class StopAtOnce : public BatchWaiter {
public:
    void wait(BatchProcess& process) override {
        process.stop();
        PlainBatchWaiter().wait(process);
    }
};

class Scheduler : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        source.language_ = RunLanguage{"SED", "sed -f scr obj > res"};
        make();
    }
    void make() {
        runs = std::make_unique<RunScheduler>(folder.appDir(), source, [this] {
            return stopModal ? std::unique_ptr<BatchWaiter>(std::make_unique<StopAtOnce>())
                             : std::make_unique<PlainBatchWaiter>();
        });
        runs->setTimes(0, 5000);
        QObject::connect(runs.get(), &RunScheduler::mainRunDone, runs.get(),
                         [this](const MainRunReport& r) {
                             reports.push_back(r);
                             results.push_back(readBytes(folder.file("Result.$$$")));
                         });
        QObject::connect(runs.get(), &RunScheduler::refused, runs.get(),
                         [this](const RunRefused& r) { refusals.push_back(r); });
        QObject::connect(runs.get(), &RunScheduler::stateChanged, runs.get(),
                         [this](const RunState& s) { states.push_back(s); });
        QObject::connect(runs.get(), &RunScheduler::stageStarting, runs.get(),
                         [this](int step) { stages.push_back(step); });
    }
    bool idle() const { return runs->state() == RunState{}; }
    // An auto-run of a tool the user lets auto-run, under way once this returns.
    void slowAutoRun(const QByteArray& script) {
        source.autoRun_ = true;
        source.language_ = RunLanguage{"SLOW", "sh scr obj > res"};
        source.allowed_ = {"SLOW"};
        source.script_ = script;
        source.object_ = "x\n";
        runs->inputChanged();
        EXPECT_TRUE(runs->state().pause);
        ASSERT_TRUE(QTest::qWaitFor([&] { return runs->state().main == RunState::Main::Auto; }));
    }

    ProgramFolder folder;
    FakeSource source;
    std::unique_ptr<RunScheduler> runs;
    bool stopModal = false;
    std::vector<MainRunReport> reports;
    std::vector<QByteArray> results;
    std::vector<RunRefused> refusals;
    std::vector<RunState> states;
    std::vector<int> stages; // the chain's steps as their own runs started
};

// sed | gawk | grep, as the language table would name them.
class ChainScheduler : public Scheduler {
protected:
    void SetUp() override {
        Scheduler::SetUp();
        source.langs_ = {{"SED", "sed -f scr obj > res"},
                         {"GAWK", "gawk -f scr obj > res"},
                         {"GREP", "grep -f scr obj > res"},
                         {"SLOW", "sh scr obj > res"},
                         {"NONE", ""}};
        source.chain_.steps = {
            {"SED", "s/a/b/\n", {}}, {"GAWK", "{ print $0 \"!\" }\n", {}}, {"GREP", "b\n", {}}};
        source.object_ = "a1\nc2\na3\n";
    }
    // The next auto-run's report, once the scheduler is idle again.
    MainRunReport autoRun() {
        reports.clear();
        results.clear();
        stages.clear();
        runs->inputChanged();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !reports.empty() && idle(); }, 20000));
        return reports.empty() ? MainRunReport() : reports.back();
    }
};

TEST_F(Scheduler, ModalRunReportsItsOutcomeAndTheSelectionItRanOver) {
    source.script_ = "s/a/A/\n";
    source.object_ = "abc\nxa\n";
    runs->runModal();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].autoRun);
    EXPECT_TRUE(reports[0].run.finished());
    EXPECT_EQ(reports[0].script, "s/a/A/\n");
    EXPECT_EQ(results[0], "Abc\nxA\n");
    EXPECT_FALSE(reports[0].over);
    // The run was modal while it ran, and is over.
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front().main, RunState::Main::Modal);
    EXPECT_TRUE(idle());

    // Over the selection only; without one, nothing runs and the refusal is told.
    source.selection_ = RunSelection{4, "xa\n"};
    runs->runModal(true);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(results[1], "xA\n");
    ASSERT_TRUE(reports[1].over);
    EXPECT_EQ(reports[1].over->start, 4);
    source.selection_.reset();
    runs->runModal(true);
    EXPECT_EQ(reports.size(), 2u);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].why, RunRefusal::NoSelection);
}

TEST_F(Scheduler, StopAndAFailedStartAreOutcomes) {
    stopModal = true;
    source.script_ = "s/a/A/\n";
    source.object_ = "a\n";
    runs->runModal();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].run.stopped());
    EXPECT_TRUE(idle());

    // A program folder that cannot be written: nothing starts, the failure is the outcome.
    stopModal = false;
    const QString file = folder.file("not a folder");
    writeBytes(file, "x");
    runs = std::make_unique<RunScheduler>(file + u'/', source,
                                          [] { return std::make_unique<PlainBatchWaiter>(); });
    std::vector<MainRunReport> failed;
    QObject::connect(runs.get(), &RunScheduler::mainRunDone, runs.get(),
                     [&](const MainRunReport& r) { failed.push_back(r); });
    runs->runModal();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].run.batch.started);
    EXPECT_TRUE(failed[0].run.failure);
    EXPECT_TRUE(idle());
}

TEST_F(Scheduler, AutoRunFollowsThePauseAndOnlyTheNewestChangeIsReported) {
    // Slow enough that a change comes while it runs.
    slowAutoRun("sleep 30; echo old\n");
    // The change replaces the run: its whole group ends, and its outcome is never told.
    source.script_ = "echo new\n";
    runs->inputChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].autoRun);
    EXPECT_EQ(reports[0].script, "echo new\n");
    EXPECT_EQ(results[0], "new\n");

    // Switched off: a change starts nothing.
    source.autoRun_ = false;
    runs->autoRunSwitched();
    runs->inputChanged();
    EXPECT_TRUE(idle());
}

TEST_F(Scheduler, F5DuringAnAutoRunEndsItAndRunsModal) {
    slowAutoRun("sleep 30; echo auto\n");
    source.script_ = "echo modal\n";
    runs->runModal();
    EXPECT_TRUE(runs->state().modalPending);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].autoRun);
    EXPECT_EQ(results[0], "modal\n");
}

TEST_F(Scheduler, AutoRunHeldAndRefusedRunsAreTold) {
    source.autoRun_ = true;
    const struct {
        const char* name;
        RunLanguage language;
        QByteArray script;
        RunRefusal why;
        AutoRunGuard guard;
    } cases[] = {
        {"shell syntax in com",
         {"SEDCOM", "sed com obj > res"},
         "-n p;$(touch x)\n",
         RunRefusal::AutoHeld,
         AutoRunGuard::ShellSyntax},
        {"a tool not allowed",
         {"SH", "sh scr obj > res"},
         "echo\n",
         RunRefusal::AutoHeld,
         AutoRunGuard::NotAllowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refusals.clear();
        source.language_ = c.language;
        source.script_ = c.script;
        runs->inputChanged();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !refusals.empty(); }));
        EXPECT_EQ(refusals[0].why, c.why);
        EXPECT_EQ(refusals[0].guard, c.guard);
        EXPECT_EQ(refusals[0].language, c.language.name);
        EXPECT_TRUE(idle());
    }
    EXPECT_TRUE(reports.empty());
    // An object too big for an auto-run is run over its beginning, cut after a line end, and the
    // report says which part it was; its matches are not asked for.
    source.language_ = RunLanguage{"SED", "sed -f scr obj > res"};
    source.script_ = "s/x/y/\n";
    source.object_ = QByteArray(AutoRunObjectLimit - 2, 'x') + "\nzzzz\n";
    runs->inputChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }, 20000));
    ASSERT_TRUE(reports[0].over);
    EXPECT_EQ(reports[0].over->start, 0);
    EXPECT_EQ(reports[0].over->bytes.size(), AutoRunObjectLimit - 1);
    EXPECT_EQ(results[0].size(), AutoRunObjectLimit - 1);
    EXPECT_TRUE(results[0].startsWith("yx"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
}

// The language's options go into every run: F5, the auto-run (through its guard, which holds
// one it does not know as it holds a first line's) and the views.
TEST_F(Scheduler, TheLanguagesOptionsGoIntoEveryRun) {
    source.script_ = "p\n";
    source.object_ = "a\n";
    source.language_ = RunLanguage{"SED", "sed -f scr obj > res", {"-n"}};
    runs->runModal();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], "a\n");
    EXPECT_EQ(readBytes(folder.file("temp.bat")),
              "sed -n -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'\n");
    source.autoRun_ = true;
    runs->inputChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2 && idle(); }));
    EXPECT_EQ(results[1], "a\n");
    EXPECT_EQ(readBytes(folder.file("temp.bat")),
              "sed --sandbox -n -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'\n");
    source.language_ = RunLanguage{"SED", "sed -f scr obj > res", {"-n", "-i"}};
    runs->inputChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refusals.empty(); }));
    EXPECT_EQ(refusals[0].guard, AutoRunGuard::ToolOption);
    EXPECT_EQ(refusals[0].held, "-i");
    EXPECT_TRUE(refusals[0].heldOption);
    EXPECT_EQ(results.size(), 2u);
    std::vector<GrepMatches> matches;
    QObject::connect(runs.get(), &RunScheduler::viewDone, runs.get(),
                     [&](ViewKind kind, const ViewValue& value) {
                         if (kind == ViewKind::Matches)
                             matches.push_back(std::get<GrepMatches>(value));
                     });
    source.autoRun_ = false;
    source.script_ = "dog\n";
    source.object_ = "DOG\ncat\n";
    source.language_ = RunLanguage{"GREP", "grep com obj > res", {"-i"}};
    runs->runModal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !matches.empty(); }));
    EXPECT_EQ(results.back(), "DOG\n");
    EXPECT_EQ(matches[0].matches.size(), 1u);
    EXPECT_EQ(matches[0].lines, 1);
}

TEST_F(Scheduler, ViewRunsAndMatches) {
    std::vector<SedTraceRun> traces;
    std::vector<GrepMatches> matches;
    // Every view's value comes by one signal, as its kind says.
    QObject::connect(runs.get(), &RunScheduler::viewDone, runs.get(),
                     [&](ViewKind kind, const ViewValue& value) {
                         if (kind == ViewKind::Trace)
                             traces.push_back(std::get<SedTraceRun>(value));
                         if (kind == ViewKind::Matches)
                             matches.push_back(std::get<GrepMatches>(value));
                     });
    source.script_ = "s/a/A/\n";
    source.object_ = "a\nb\n";
    runs->runView(ViewKind::Trace);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].fault, TraceFault::None);
    EXPECT_FALSE(traces[0].trace.steps.empty());
    // The profile needs gawk: refused, told.
    runs->runView(ViewKind::Profile);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].why, RunRefusal::ViewUnfit);
    EXPECT_EQ(refusals[0].view, ViewKind::Profile);

    // After a grep run, its matches come beside.
    source.language_ = RunLanguage{"GREP", "grep -f scr obj > res"};
    source.script_ = "b\n";
    runs->runModal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !matches.empty(); }));
    EXPECT_TRUE(matches[0].ok);
    EXPECT_EQ(matches[0].lines, 1);
    EXPECT_TRUE(idle());
}

TEST_F(Scheduler, TheStopSequenceEndsWhatRunsFirst) {
    slowAutoRun("sleep 30\n");
    int ended = 0;
    runs->endThen([&] { ++ended; });
    EXPECT_TRUE(runs->state().ending);
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 20000));
    EXPECT_TRUE(reports.empty()); // nothing of the ended run is told
    // No run starts while ending; after resume they do.
    runs->runModal();
    runs->inputChanged();
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(runs->state().pause);
    runs->resume();
    source.autoRun_ = false;
    source.script_ = "echo back\n";
    runs->runModal();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(results[0], "back\n");
    // With nothing running, the sequence goes on at once.
    runs->endThen([&] { ++ended; });
    EXPECT_EQ(ended, 2);
}

TEST_F(ChainScheduler, AutoRunRerunsOnlyTheStepsFromTheFirstChangedOne) {
    source.autoRun_ = true;
    const struct {
        const char* name;
        int changed; // the step whose script is replaced; -1: the object
        QByteArray script;
        std::vector<int> ran;
        QByteArray result;
    } cases[] = {
        {"the first run", -1, "a1\nc2\na3\n", {0, 1, 2}, "b1!\nb3!\n"},
        {"a change in step 3", 2, "3\n", {2}, "b3!\n"},
        {"a change in step 2", 1, "{ print $0 \"?\" }\n", {1, 2}, "b3?\n"},
        {"a change in step 1", 0, "s/c/b/\n", {0, 1, 2}, "a3?\n"},
        {"a change in the object", -1, "c9\n", {0, 1, 2}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.changed < 0)
            source.object_ = c.script;
        else
            source.chain_.steps[c.changed].script = c.script;
        const MainRunReport report = autoRun();
        EXPECT_EQ(stages, c.ran);
        EXPECT_EQ(report.ranFrom, c.ran.front());
        EXPECT_EQ(report.step, 2);
        EXPECT_EQ(report.steps, 3);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back(), c.result);
        // Each step ran sandboxed and bounded, as an auto-run of it alone.
        EXPECT_EQ(report.run.batch.limits.outputBytes, AutoRunObjectLimit);
    }
    // The last object's grep found nothing: a status of 1 is the step's, told as its failure.
    EXPECT_EQ(reports.back().chain.failedStep, 2);
}

TEST_F(ChainScheduler, AFailingStepIsNamedAndStopsTheStepsAfterIt) {
    source.chain_.steps[1].script = "{ print $0 \n"; // gawk refuses it
    source.autoRun_ = true;
    const MainRunReport automatic = autoRun();
    EXPECT_EQ(stages, (std::vector<int>{0, 1}));
    EXPECT_EQ(automatic.step, 1);
    EXPECT_EQ(automatic.chain.failedStep, 1);
    EXPECT_NE(automatic.chain.status, 0);
    EXPECT_TRUE(automatic.chain.message.contains("Script.$$$")) << automatic.chain.message.data();

    // F5 runs the chain as one pipeline, and names the same step.
    source.autoRun_ = false;
    reports.clear();
    stages.clear();
    runs->runModal();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(stages.empty()); // one batch, no step of its own
    EXPECT_EQ(reports[0].steps, 3);
    EXPECT_EQ(reports[0].chain.failedStep, 1);
    EXPECT_FALSE(reports[0].chain.message.isEmpty());

    // A step without a language: nothing runs, the step is told.
    source.chain_.steps[1] = {"NONE", "x\n", {}};
    refusals.clear();
    runs->runModal();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].why, RunRefusal::NoLanguage);
    EXPECT_EQ(refusals[0].step, 1);
    // And a step the auto-run's guard holds holds the chain, that step named.
    source.autoRun_ = true;
    source.chain_.steps[1] = {"SLOW", "echo\n", {}};
    refusals.clear();
    runs->inputChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refusals.empty(); }));
    EXPECT_EQ(refusals[0].why, RunRefusal::AutoHeld);
    EXPECT_EQ(refusals[0].step, 1);
    EXPECT_TRUE(idle());
}

TEST_F(ChainScheduler, F5RunsTheWholeChainAndStopEndsEveryStep) {
    runs->runModal();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].chain.failed());
    EXPECT_EQ(results[0], "b1!\nb3!\n");

    // Stopped while its middle step sleeps: the whole pipeline's group is gone.
    source.chain_.steps[1] = {"SLOW", "cat \"$1\"; sleep 30\n", {}};
    runs = std::make_unique<RunScheduler>(folder.appDir(), source, [] {
        return std::make_unique<StopWhenRunningWaiter>("sleep", 1);
    });
    std::vector<MainRunReport> stopped;
    QObject::connect(runs.get(), &RunScheduler::mainRunDone, runs.get(),
                     [&](const MainRunReport& r) { stopped.push_back(r); });
    runs->runModal();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_TRUE(stopped[0].run.stopped());
    EXPECT_FALSE(stopped[0].chain.failed()); // a stopped chain failed no step
    EXPECT_TRUE(groupGone(stopped[0].run.batch.processId));

    // An auto-run's step that a change ends: its group is gone too, and only the newest run is
    // told.
    make();
    source.autoRun_ = true;
    source.allowed_ = {"SLOW"};
    reports.clear();
    runs->inputChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stages.size() >= 2; }, 20000));
    source.chain_.steps[1] = {"SLOW", "cat \"$1\"\n", {}};
    const MainRunReport report = autoRun();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(results.back(), "b1\nb3\n");
    EXPECT_EQ(stages, (std::vector<int>{1, 2})); // step 1's output was kept
    EXPECT_FALSE(report.chain.failed());
}

TEST_F(ChainScheduler, AStepsOutputAndItsViewsRunOverItsRealInput) {
    source.autoRun_ = true;
    autoRun();
    // Every output before the last was kept: 出力を見る of step 2 starts nothing.
    reports.clear();
    results.clear();
    stages.clear();
    runs->runStepOutput(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(stages, std::vector<int>{});
    ASSERT_TRUE(reports[0].outputOf);
    EXPECT_EQ(*reports[0].outputOf, 1);
    EXPECT_EQ(reports[0].stepInput, "b1\nc2\nb3\n");
    EXPECT_EQ(results[0], "b1!\nc2!\nb3!\n");
    // Asked for while an auto-run runs: that run's group ends, and the output follows.
    source.chain_.steps[2] = {"SLOW", "cat \"$1\"; sleep 30\n", {}};
    source.allowed_ = {"SLOW"};
    reports.clear();
    runs->inputChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs->state().main == RunState::Main::Auto; }));
    runs->runStepOutput(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty() && idle(); }, 20000));
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].outputOf);
    EXPECT_EQ(results.back(), "b1!\nc2!\nb3!\n");
    source.chain_.steps[2] = {"GREP", "b\n", {}};
    // The last step's output had not been kept: it runs alone over step 2's.
    stages.clear();
    runs->runStepOutput(2);
    EXPECT_EQ(stages, std::vector<int>{2});
    EXPECT_EQ(results.back(), "b1!\nb3!\n");

    // The trace runs on the step shown, over the steps' output before it.
    std::vector<SedTraceRun> traces;
    QObject::connect(runs.get(), &RunScheduler::viewDone, runs.get(),
                     [&](ViewKind, const ViewValue& value) {
                         if (const auto* trace = std::get_if<SedTraceRun>(&value))
                             traces.push_back(*trace);
                     });
    source.chain_.steps = {{"GAWK", "{ print \"a\" $0 }\n", {}}, {"SED", "s/aa/X/\n", {}}};
    source.object_ = "a\nb\n";
    source.current_ = 1;
    runs->runView(ViewKind::Trace);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].fault, TraceFault::None);
    // Step 1 made "aa" of "a": the trace's first pattern is what step 2 was given.
    const std::vector<SedStep>& steps = traces[0].trace.steps;
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().pattern, "X");
    EXPECT_TRUE(idle());
}

TEST_F(ChainScheduler, TheMemoryBoundDropsTheOutputsAndTellsFromWhichStep) {
    runs->setStageBound(source.object_.size() + 12); // the object and step 1's output only
    source.autoRun_ = true;
    MainRunReport report = autoRun();
    EXPECT_EQ(report.droppedFrom, 1);
    EXPECT_EQ(results.back(), "b1!\nb3!\n");
    // Step 3's change must run step 2 again: its output was not kept.
    source.chain_.steps[2].script = "3\n";
    report = autoRun();
    EXPECT_EQ(stages, (std::vector<int>{1, 2}));
    EXPECT_EQ(results.back(), "b3!\n");
}

} // namespace
