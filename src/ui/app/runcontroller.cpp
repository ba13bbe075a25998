/*
 * Connects the script, object and result windows with the scheduler that runs the tools. The
 * scheduler reads the windows through WindowSource and answers by signals: showMain for the F5 and
 * automatic runs, showRefused for a run that may not start, showView for matches, traces and
 * profiles. Between runs the controller remembers which input made the shown result and whether
 * console lines can be tied to marks. showOutcome comes before showSteps and before the result is
 * loaded, as it resets the note and messages the later steps may set.
 */
#include "ui/app/runcontroller.h"

#include "run/autorunguard.h"
#include "run/diagnostics.h"
#include "run/gawkprofile.h"
#include "run/grepmatches.h"
#include "run/objecthead.h"
#include "run/scriptrun.h"
#include "run/sedtrace.h"
#include "settings/langtable.h"
#include "ui/app/autorun.h"
#include "ui/editor/scriptmarks.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"
#include "ui/views/diffview.h"
#include "ui/views/matchview.h"
#include "ui/views/profilemargin.h"
#include "ui/views/tracepane.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include "ui/windows/scriptwindow.h"
#include "ui/windows/steptabs.h"

#include <QAction>
#include <QFileInfo>

namespace ruvex {

namespace {

// The limit that ended a bounded run, in words; empty when none did.
QString limitHitMessage(const BatchOutcome& batch) {
    // The numbers in the words come from the limits kept with the batch itself, so they are the
    // ones this run had.
    switch (batchLimitHit(batch)) {
    case LimitHit::Memory:
        return autoRunMemoryLimitMessage(batch.limits.memoryBytes);
    case LimitHit::Output:
        return autoRunOutputLimitMessage(batch.limits.outputBytes);
    case LimitHit::Cpu:
        return autoRunCpuLimitMessage(batch.limits.cpuSeconds);
    case LimitHit::None:
        break;
    }
    return {};
}

} // namespace

// The windows as a run reads them.
class RunController::WindowSource : public RunSource {
public:
    // The allowed languages and the options are held by reference to the controller's members, so
    // a later setAllowedLanguages or setLanguageOptions is seen here without a new source.
    WindowSource(const Common& common, const ScriptWindow* script, const ObjectWindow* object,
                 const QStringList& allowed, const QMap<QString, QStringList>& options)
        : common_(common), script_(script), object_(object), allowed_(allowed), options_(options) {}

    // A view on the editor's text, not a copy: code that needs the bytes after an edit must copy
    // them first.
    QByteArrayView script() const override { return script_->editor()->bytes(); }
    QByteArrayView object() const override { return object_->editor()->bytes(); }
    std::optional<RunLanguage> language() const override {
        // The table gives no entry when no language is selected, and the run then has no language
        // rather than an empty command.
        const LangEntry* lang = common_.langs.at(script_->language());
        if (!lang)
            return std::nullopt;
        return RunLanguage{lang->name, lang->command, options_.value(lang->name)};
    }
    bool autoRunOn() const override { return script_->autoRunAction()->isChecked(); }
    bool languageAllowed(const QString& name) const override { return allowed_.contains(name); }
    std::optional<RunSelection> selection() const override {
        TextArea* area = object_->editor();
        const auto [start, end] = area->selectedSpan();
        // A caret without a selection gives an empty span, which counts as no selection and not as
        // an empty input.
        if (end <= start)
            return std::nullopt;
        return RunSelection{start, area->selectedBytes()};
    }
    // One step or none goes by the base class's chain, and from two steps on the script window
    // gives the chain of its tabs.
    Chain chain() const override {
        return script_->steps()->count() <= 1 ? RunSource::chain() : script_->chain();
    }
    // Looks a step's language up by name, since a chain's steps may use other languages than the
    // one selected now.
    std::optional<RunLanguage> languageNamed(const QString& name) const override {
        const LangEntry* lang = common_.langs.at(langNamed(common_.langs, name));
        if (!lang)
            return std::nullopt;
        return RunLanguage{lang->name, lang->command, options_.value(lang->name)};
    }
    int currentStep() const override { return script_->steps()->current(); }

private:
    const Common& common_;
    const ScriptWindow* script_;
    const ObjectWindow* object_;
    const QStringList& allowed_;
    const QMap<QString, QStringList>& options_;
};

RunController::RunController(const Common& common, ScriptWindow* script, ObjectWindow* object,
                             ResultWindow* result, WaiterFactory waiterFactory, QObject* parent)
    : QObject(parent), common_(common), script_(script), object_(object), result_(result),
      waiterFactory_(std::move(waiterFactory)),
      source_(std::make_unique<WindowSource>(common, script, object, allowed_, options_)),
      scheduler_(std::make_unique<RunScheduler>(common.appDir, *source_,
                                                [this] { return waiterFactory_(script_); })) {
    RunScheduler* runs = scheduler_.get();
    connect(runs, &RunScheduler::modalStarting, this, [this] {
        script_->clearReport();
        // Taken before the tool starts, while the work file is still the earlier run's.
        // streamResult gets this stamp to know that file from the one this run writes.
        streamFrom_ = fileStampOf(common_.appFile(ResultWorkName));
    });
    connect(runs, &RunScheduler::autoStarting, script_, &ScriptWindow::clearReport);
    // The result window shows what the tool has written so far while the batch runs.
    connect(runs, &RunScheduler::modalStreaming, this, [this](BatchWaiter& waiter) {
        if (!waiter.poll())
            return; // stopped: the load after the run shows what there is
        // A negative count means there is nothing to tell the waiter, while zero is still
        // progress.
        const qint64 shown =
            result_->document()->streamResult(common_.appFile(ResultWorkName), streamFrom_);
        if (shown >= 0)
            waiter.progress(shown);
    });
    connect(runs, &RunScheduler::mainRunDone, this, &RunController::showMain);
    connect(runs, &RunScheduler::refused, this, &RunController::showRefused);
    connect(runs, &RunScheduler::viewDone, this, &RunController::showView);
}

RunController::~RunController() = default;

bool RunController::busy() const {
    return scheduler_->busy();
}

bool RunController::autoRunning() const {
    return scheduler_->state().main == RunState::Main::Auto;
}

bool RunController::autoRunScheduled() const {
    return scheduler_->state().pause;
}

// Planned afresh at each call from the present script and allowed languages, so the answer follows
// the text as it is edited. It is empty when no language is selected.
QString RunController::autoRunTemplate() const {
    const std::optional<RunLanguage> language = source_->language();
    if (!language)
        return {};
    return autoRunPlan(language->commandTemplate, source_->script(),
                       allowed_.contains(language->name), common_.appDir, language->options)
        .commandTemplate;
}

// The scheduler judges the chain as it would for a run. On nullopt the reason is in refusal, and
// otherwise there is one template for each command, in the same order.
std::optional<QStringList> RunController::chainTemplates(const Chain& chain, bool autoRun,
                                                         RunRefused* refusal) const {
    const std::optional<QList<StageCommand>> commands =
        scheduler_->chainCommands(chain, autoRun, refusal);
    if (!commands)
        return std::nullopt;
    QStringList templates;
    for (const StageCommand& command : *commands)
        templates << command.commandTemplate;
    return templates;
}

QString RunController::selectedTemplate() const {
    const std::optional<RunLanguage> language = source_->language();
    return language ? language->runTemplate() : QString();
}

QString RunController::selectedLanguage() const {
    const std::optional<RunLanguage> language = source_->language();
    return language ? language->name : QString();
}

// Counts from the next time the source is asked, and does not itself start or end a run.
void RunController::setAllowedLanguages(const QStringList& languages) {
    allowed_ = languages;
}

void RunController::setLanguageOptions(const QMap<QString, QStringList>& options) {
    options_ = options;
}

void RunController::runModal(bool selection) {
    scheduler_->runModal(selection);
}

void RunController::runStepOutput(int step) {
    scheduler_->runStepOutput(step);
}

void RunController::runTrace() {
    scheduler_->runView(ViewKind::Trace);
}

void RunController::runProfile() {
    scheduler_->runView(ViewKind::Profile);
}

void RunController::showView(ViewKind, const ViewValue& value) {
    // The type held in the value picks the show overload, so the view kind passed along is not
    // needed.
    std::visit([this](const auto& found) { show(found); }, value);
}

// The new state is not passed on, because the source reads it from the window's action when asked.
void RunController::setAutoRun(bool) {
    scheduler_->autoRunSwitched();
}

// With auto-run on, no note is set here: the run that follows replaces the result or marks it
// itself.
void RunController::inputChanged() {
    // Without auto-run, the result shown is of texts that are no more.
    if (!scheduler_->state().ending && !source_->autoRunOn() && result_->showsRunResult())
        result_->setResultNote(staleResultMessage(StaleResult::Changed), true);
    scheduler_->inputChanged();
}

void RunController::endThen(std::function<void()> then) {
    scheduler_->endThen(std::move(then));
}

void RunController::resume() {
    scheduler_->resume();
}

// Called after showOutcome, so a failed step's message comes after that of the run as a whole. A
// single step or a stopped run takes any failure mark off the tabs.
void RunController::showSteps(const MainRunReport& report) {
    StepTabs* steps = script_->steps();
    if (report.steps <= 1 || report.run.batch.stopped) {
        steps->setFailed(std::nullopt);
        return;
    }
    const ChainOutcome& chain = report.chain;
    if (!chain.failed()) {
        steps->setFailed(std::nullopt);
        // The chain succeeded, but outputs from some step on were not kept. This is added to the
        // report instead of replacing it. Steps count from 0 here and from 1 in messages, so a
        // droppedFrom of 2 is told as step 3.
        if (report.droppedFrom >= 0)
            script_->addReport(
                stageOutputsDroppedMessage(report.droppedFrom + 1, scheduler_->stages().bound()));
        return;
    }
    steps->setFailed(int(chain.failedStep));
    const QByteArray console = shownConsole(chain.message);
    // The status bar has room for one line, so the message is cut at the first line break: "a\nb"
    // gives end 1 and shows "a". Without a break the whole text is used.
    const qsizetype end = console.indexOf('\n');
    script_->report(
        stepFailedMessage(int(chain.failedStep) + 1, chain.status,
                          QString::fromUtf8(end < 0 ? console : console.first(end)).trimmed()));
}

void RunController::showMain(const MainRunReport& report) {
    const ToolOutcome& run = report.run;
    // An earlier step run's input must not stay, or resultSource would give it as the source of
    // this run's result.
    stepInput_.reset();
    if (report.autoRun) {
        // A run that did not start leaves selection_ as it was, since the result still shown came
        // from the earlier input.
        if (run.batch.started)
            selection_ = report.over; // the whole object, or the beginning the run took
        showOutcome(run, report.script, true, report.steps > 1 ? report.step : 0);
        showSteps(report);
        if (report.timedOut)
            script_->report(autoRunTimedOutMessage(AutoRunTimeLimitMs / 1000));
        if (!run.batch.started)
            return;
        // A run a limit ended leaves the result it cut short unshown.
        if (const QString limit = limitHitMessage(run.batch); !limit.isEmpty()) {
            script_->report(limit);
            result_->setResultNote(staleResultMessage(StaleResult::Failed), true);
            return;
        }
        // A half-typed script the tool refuses, or one cut short, leaves the last result shown,
        // marked as not this script's, rather than an empty one at each pause.
        // A step before the last that failed left no result of the chain.
        if (report.timedOut || (run.batch.exitStatus != 0 && !run.batch.console.isEmpty()) ||
            (report.steps > 1 && report.step + 1 < report.steps)) {
            // In a chain of three steps, a report of step 1 ends here, as 2 < 3, and step 2 goes
            // on to the load. A nonzero status with an empty console goes on too: grep exits with
            // 1 when nothing matches, and that empty result is a true one.
            result_->setResultNote(
                staleResultMessage(report.timedOut ? StaleResult::TimedOut : StaleResult::Failed),
                true);
            return;
        }
        loadAutoResult(report);
        return;
    }
    // Without a selection this empties selection_, and resultToObject will then replace the whole
    // object.
    if (run.batch.started)
        selection_ = report.over;
    if (report.outputOf)
        stepInput_ = report.stepInput;
    // F5's pipeline tells each step's messages under the step's own work file: only the first
    // step's name the window's lines.
    const int step = report.steps <= 1              ? -1
                     : report.step >= 0             ? report.step
                     : report.chain.failedStep >= 0 ? int(report.chain.failedStep)
                                                    : report.steps;
    // For a chain of three steps that went through, step is 3, past the last tab, so showOutcome
    // clears the marks. With a single step it is -1, which shows the marks whatever tab is
    // current.
    showOutcome(run, report.script, false, step);
    showSteps(report);
    if (run.batch.started && !scheduler_->state().ending) {
        // The rest of the result comes in after what the run showed, the indicator's Stop still
        // live.
        const QString resultFile = common_.appFile(ResultWorkName);
        // keepGoing can end the load early. The result then holds the beginning of the file, its
        // length is told against the file's size, and resultToObject refuses it while it is
        // partial.
        const LoadOutcome load = result_->document()->loadResult(resultFile, report.keepGoing);
        if (load.failure)
            script_->report(runMessage(load.failure));
        else if (load.stopped)
            result_->report(partialResultMessage(result_->editor()->byteLength(),
                                                 QFileInfo(resultFile).size()));
        if (report.outputOf)
            result_->setResultNote(stepOutputNote(*report.outputOf + 1), false);
        result_->diffView()->refresh();
    }
    // Reached by every run that is not automatic, also one that did not start or whose load
    // failed, so the document does not stay in its streaming state.
    result_->document()->endStream();
}

void RunController::loadAutoResult(const MainRunReport& report) {
    // Loaded in one go, the windows deaf for that moment: a result too big for that waits for F5.
    const QString resultFile = common_.appFile(ResultWorkName);
    // Checked on the file's size before anything is read, so the earlier result stays shown under
    // its note.
    if (QFileInfo(resultFile).size() > AutoRunObjectLimit) {
        result_->report(autoRunBigResultMessage());
        result_->setResultNote(staleResultMessage(StaleResult::BigResult), true);
        return;
    }
    TextArea* area = result_->editor();
    // The scroll position and the caret are both taken before the load, which replaces the text
    // they belong to.
    const long firstLine = area->firstVisibleTextLine();
    const TextArea::Place caret = area->caretPlace();
    const LoadOutcome load = result_->document()->loadResult(resultFile, {});
    if (load.failure)
        script_->report(runMessage(load.failure));
    // The result is updated in place: the focus and the place stay where the user was.
    if (caret.line <= area->lineCount())
        area->goTo(caret);
    area->setFirstVisibleTextLine(std::min(firstLine, area->lineCount() - 1));
    result_->diffView()->refresh();
    // Comes after showOutcome has emptied the note, so the words about a run on the object's
    // beginning stay visible.
    if (report.over)
        result_->setResultNote(autoRunHeadMessage(int(AutoRunObjectLimit / (1024 * 1024))), false);
}

void RunController::showRefused(const RunRefused& refusal) {
    switch (refusal.why) {
    case RunRefusal::NoLanguage:
        script_->report(stepNoLanguageMessage(refusal.step + 1));
        break;
    case RunRefusal::NoSelection:
        script_->report(noSelectionMessage());
        break;
    case RunRefusal::AutoHeld: {
        QString why;
        // An option from the language's switches and one written in the command are told in
        // different words, as they are changed in different places.
        if (refusal.guard == AutoRunGuard::ToolOption)
            why = refusal.heldOption ? autoRunSwitchHeldMessage(refusal.held)
                                     : autoRunOptionHeldMessage(refusal.held);
        else if (!refusal.language.isEmpty())
            why = autoRunHeldMessage(refusal.guard, refusal.language);
        if (!why.isEmpty())
            script_->report(refusal.step >= 0 ? stepHeldMessage(refusal.step + 1, why) : why);
    }
        // Stands outside the braces, so the result is marked as held even when there are no words
        // for the status bar.
        result_->setResultNote(staleResultMessage(StaleResult::Held), true);
        break;
    case RunRefusal::ViewUnfit:
        script_->report(refusal.view == ViewKind::Trace ? traceNeedsSedMessage()
                                                        : profileNeedsGawkMessage());
        break;
    }
}

void RunController::resultToObject() {
    if (result_->document()->isPartial()) {
        script_->report(partialResultToObjectMessage());
        return;
    }
    // Copied out first, as the edits below work on the object's text with it.
    const QByteArray result = result_->editor()->bytes().toByteArray();
    TextArea* area = object_->editor();
    if (selection_) {
        const QByteArrayView text = area->bytes();
        const qsizetype start = selection_->start;
        const qsizetype length = selection_->bytes.size();
        // The place is used only if it still holds the very bytes the run took. The length is
        // tested first because sliced needs a range within the text: start 10 and length 5 in a
        // text of 12 bytes stops at 15 > 12.
        if (start + length > text.size() || text.sliced(start, length) != selection_->bytes) {
            script_->report(selectionChangedMessage());
            return;
        }
        area->replaceRange(start, start + length, result);
        // Selects what was put in, whose length may differ from that of the old selection.
        area->select(start, start + result.size());
        // The result now stands where the selection was: done again, it changes nothing.
        selection_->bytes = result;
    } else {
        area->replaceText(result);
    }
    object_->toFront();
    object_->report(resultToObjectMessage());
}

// Goes from the narrowest input to the widest: a single step's input, then the bytes the run took,
// then the whole object. The answer is a view on text held here or in the editor, so it has to be
// copied to outlast the next run or edit.
QByteArrayView RunController::resultSource() const {
    if (stepInput_)
        return *stepInput_;
    return selection_ ? QByteArrayView(selection_->bytes) : object_->editor()->bytes();
}

void RunController::showOutcome(const ToolOutcome& run, QByteArrayView script, bool autoRun,
                                int step) {
    if (run.failure)
        script_->report(runMessage(run.failure));
    // Given the run whether or not it started, so the result window can tell of a failed start as
    // well.
    result_->showRun(run, script_->path(), object_->path());
    // The marks go on the lines of the step shown; another step's are told by its tab.
    if (step < 0 || step == script_->steps()->current())
        showDiagnostics(run, script);
    else
        script_->marks().clear();
    // Nothing ran, so the result is marked, and the match view and the result's own message stay
    // as they are.
    if (!run.batch.started) {
        result_->setResultNote(staleResultMessage(StaleResult::NotRun), true);
        return;
    }
    // A clean slate for the callers, which may set a stale or partial note after this returns.
    result_->setResultNote(QString(), false);
    result_->clearReport();
    object_->matchView()->clear();
    // An automatic run happens while the user types, so it must not bring another window to the
    // front.
    if (!autoRun) {
        result_->toFront();
    }
}

// Keeps consoleMarks_ in step with the marks: -1 when console lines lead nowhere, otherwise the
// number of lines the pane shows above the tool's own.
void RunController::showDiagnostics(const ToolOutcome& run, QByteArrayView script) {
    if (run.batch.stopped) {
        // The marks and their counts were an earlier run's; this one said nothing to the end.
        consoleMarks_ = -1;
        script_->marks().clear();
        return;
    }
    const QVector<Diagnostic> found = diagnosticsParse(run.batch.console, script);
    ScriptMarks& marks = script_->marks();
    if (found.isEmpty()) {
        // A failed run without a readable diagnostic leaves the older marks standing, but clicks
        // in the new console must not lead to them.
        consoleMarks_ = -1;
        if (run.batch.exitStatus == 0)
            marks.clear(); // the marks go with a successful run
        return;
    }
    marks.set(found);
    consoleMarks_ = run.batch.consoleTruncated ? 1 : 0; // the pane's "(先頭を省略)" line
    script_->report(diagnosticText(found[0].message, script_->path(), object_->path()));
}

// The tool ran on work files, so its messages name those. They are changed to the names the user
// knows before they are shown.
QByteArray RunController::shownConsole(const QByteArray& console) const {
    return workNamesShown(QByteArrayView(console), shownScriptName(script_->path()),
                          shownObjectName(object_->path()));
}

void RunController::consoleClicked(int line) {
    if (consoleMarks_ < 0)
        return;
    const QVector<Diagnostic>& shown = script_->marks().diagnostics();
    for (int i = 0; i < shown.size(); ++i) {
        const int first = shown[i].consoleLine + consoleMarks_;
        if (line >= first && line < first + shown[i].consoleLines) {
            script_->toFront();
            script_->marks().goTo(i);
            return;
        }
    }
}

void RunController::show(const GrepMatches& found) {
    MatchView* view = object_->matchView();
    // Cleared first, so that no failing branch leaves matches of an earlier run in view. A limit
    // is asked about before ok, since a run cut short may look like a rejected pattern.
    view->clear();
    if (found.run.failure)
        object_->report(runMessage(found.run.failure));
    else if (const QString limit = limitHitMessage(found.run.batch); !limit.isEmpty())
        object_->report(limit);
    else if (!found.ok)
        object_->report(grepRejectedMessage(shownConsole(found.console)));
    else
        view->show(found);
}

void RunController::show(const SedTraceRun& run) {
    script_->clearReport();
    const Failure& failure = run.run.failure;
    TracePane* pane = script_->tracePane();
    // Stopping is tested before failure, so a run the user ended is told as stopped. Each branch
    // but the last clears the pane, which would otherwise show a trace of an earlier run.
    if (run.run.stopped()) {
        script_->report(viewStoppedMessage(ViewRun::Trace));
        pane->clearTrace();
    } else if (failure) {
        script_->report(runMessage(failure));
        pane->clearTrace();
    } else if (run.fault == TraceFault::NoDebug) {
        script_->report(traceNoDebugMessage());
        pane->clearTrace();
    } else if (run.fault != TraceFault::None) {
        script_->report(sedRejectedMessage(shownConsole(run.console)));
        pane->clearTrace();
    } else {
        // The trace is laid over the text now in the editor. One that was cut is still shown, with
        // a message that gives the limit.
        pane->showTrace(run.trace, script_->editor()->bytes(), run.cut);
        if (run.cut)
            script_->report(traceCutMessage(static_cast<int>(TraceLineLimit)));
    }
}

// Keeps the same order as the trace: stopped, failed, rejected, then shown. The margin is emptied
// in each of the first three, so old counts do not stand beside the script.
void RunController::show(const GawkProfileRun& run) {
    script_->clearReport();
    const Failure& failure = run.run.failure;
    ProfileMargin* margin = script_->profileMargin();
    if (run.run.stopped()) {
        script_->report(viewStoppedMessage(ViewRun::Profile));
        margin->clear();
    } else if (failure) {
        script_->report(runMessage(failure));
        margin->clear();
    } else if (!run.ok) {
        script_->report(gawkRejectedMessage(shownConsole(run.console)));
        margin->clear();
    } else {
        // The profile's entries are matched to the editor's present text before the margin draws
        // them.
        margin->show(gawkProfileMap(run.entries, script_->editor()->bytes()));
    }
}

} // namespace ruvex
