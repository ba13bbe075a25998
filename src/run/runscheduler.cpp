/*
 * Decides when a script runs over the object and lets one main run go at a time: a modal one that
 * is waited for, or an auto-run in the background after a pause in editing. A modal request that
 * meets an auto-run stops it and is taken up again in autoFinished; an auto-run due during a modal
 * one is held until afterModal. Auto-runs, views and step outputs take a chain step by step, with
 * stages_ keeping outputs to start from. A grep run can be followed by a background search for its
 * matches. endThen stops what runs and calls its function once busy() is false.
 */
#include "run/runscheduler.h"

#include "core/common.h"
#include "core/textfile.h"
#include "run/objecthead.h"
#include "run/scriptrun.h"

#include <algorithm>

namespace ruvex {

// A single script is a chain of one step. Without a language the step's name is empty, and
// stagePlan refuses such a step as NoLanguage.
Chain RunSource::chain() const {
    const std::optional<RunLanguage> lang = language();
    return Chain{{ChainStep{lang ? lang->name : QString(), script().toByteArray(), {}}}};
}

// Knows just the source's current language. Any other name gives nothing, and a chain step that
// carries it is refused.
std::optional<RunLanguage> RunSource::languageNamed(const QString& name) const {
    std::optional<RunLanguage> lang = language();
    if (lang && lang->name == name)
        return lang;
    return std::nullopt;
}

// The waiter of a modal run, through which the stop sequence ends the batch first.
class RunScheduler::ModalRun : public BatchWaiter {
public:
    explicit ModalRun(BatchWaiter& inner) : inner_(inner) {}

    // The process is remembered only while it is waited for, so stopRun cannot reach one that is
    // gone. A stop that comes between two processes, as between the steps of a chain, is
    // remembered and stops the next one when it gets here.
    void wait(BatchProcess& process) override {
        process_ = &process;
        if (stopAsked_)
            process.stop();
        inner_.wait(process);
        process_ = nullptr;
    }
    bool poll() override { return !stopAsked_ && inner_.poll(); }
    void progress(qint64 resultBytes) override { inner_.progress(resultBytes); }
    void finish() override { inner_.finish(); }
    bool timedOut() const override { return inner_.timedOut(); }

    // Ends the batch's whole process group, or the load of its result.
    void stopRun() {
        stopAsked_ = true;
        if (process_)
            process_->stop();
    }

private:
    BatchWaiter& inner_;
    BatchProcess* process_ = nullptr;
    bool stopAsked_ = false;
};

RunScheduler::RunScheduler(QString appDir, const RunSource& source, WaiterFactory waiterFactory,
                           QObject* parent)
    : QObject(parent), appDir_(std::move(appDir)), source_(source),
      waiterFactory_(std::move(waiterFactory)) {
    autoTimer_.setSingleShot(true);
    autoTimer_.setInterval(AutoRunDelayMs);
    autoTimer_.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    connect(&autoTimer_, &QTimer::timeout, this, &RunScheduler::autoStart);
    autoLimit_.setSingleShot(true);
    autoLimit_.setInterval(AutoRunTimeLimitMs);
    // Only marks and stops the run; autoFinished reports it with timedOut once the process has
    // ended.
    connect(&autoLimit_, &QTimer::timeout, this, [this] {
        if (!autoProcess_)
            return;
        autoTimedOut_ = true;
        autoProcess_->stop();
    });
}

RunScheduler::~RunScheduler() {
    // A process object ends its group when it goes; its signals must not reach this one then.
    if (autoProcess_)
        autoProcess_->disconnect(this);
    if (matches_)
        matches_->disconnect(this);
    // Deleted by hand, because QObject clears its children only after this class's own members are
    // gone.
    delete autoProcess_;
    delete matches_;
}

void RunScheduler::setTimes(int pauseMs, int limitMs) {
    autoTimer_.setInterval(pauseMs);
    autoLimit_.setInterval(limitMs);
}

// Worked out afresh from the members, so there is no stored state to keep in step with them. A
// modal run goes before an auto-run in main.
RunState RunScheduler::state() const {
    RunState s;
    s.main = modal_ ? modalKind_ : autoProcess_ ? RunState::Main::Auto : RunState::Main::Idle;
    s.pause = autoTimer_.isActive();
    s.matches = matches_ != nullptr;
    s.modalPending = modalPending_;
    s.autoPending = autoPending_;
    s.ending = ending_;
    return s;
}

// The pause timer and the pending flags do not count, as no process runs for them yet. endIfIdle
// waits for this to turn false.
bool RunScheduler::busy() const {
    return modal_ || autoProcess_ || matches_;
}

// Callers take state() before they act and hand it in here; if it equals the state now, nothing is
// emitted.
void RunScheduler::changed(const RunState& before) {
    const RunState now = state();
    if (!(now == before))
        emit stateChanged(now);
}

QString RunScheduler::commandTemplate() const {
    const std::optional<RunLanguage> language = source_.language();
    return language ? language->runTemplate() : QString();
}

// Returns when the run is over, or at once if it is refused or has to wait for an auto-run to end.
// The selection is tested first, so a request without one leaves a running auto-run alone.
void RunScheduler::runModal(bool selection) {
    if (ending_)
        return;
    const RunState before = state();
    std::optional<RunSelection> over;
    if (selection) {
        over = source_.selection();
        if (!over || over->bytes.isEmpty()) {
            emit refused({RunRefusal::NoSelection, {}, {}, {}, {}});
            return;
        }
    }
    if (autoProcess_) {
        // F5 wins: the auto-run's group ends and the modal run follows.
        modalPending_ = true;
        // Just the wish is kept, not the selected bytes: autoFinished has runModal called again,
        // and that reads the selection afresh.
        modalPendingSelection_ = selection;
        autoStale_ = true;
        autoProcess_->stop();
        changed(before);
        return;
    }
    if (modal_)
        return;
    // A chain runs as one pipeline, each step's template as the language table has it.
    const Chain chain = source_.chain();
    std::optional<QList<StageCommand>> commands;
    if (chain.steps.size() > 1) {
        // A refused chain leaves here before the pause timer and the matches are touched, so both
        // go on.
        commands = stageCommands(chain, Templates::Plain);
        if (!commands)
            return changed(before);
    }
    autoTimer_.stop();
    stopMatches();
    const std::unique_ptr<BatchWaiter> waiter = waiterFactory_();
    ModalRun running(*waiter);
    modalBegin(running, RunState::Main::Modal, before);

    RunInput input;
    input.appDir = appDir_;
    input.script = source_.script();
    input.object = over ? QByteArrayView(over->bytes) : source_.object();
    input.commandTemplate = commandTemplate();
    emit modalStarting();
    MainRunReport report;
    // The texts cannot change while the indicator waits; a copy outlives the buffer's moves.
    report.script = input.script.toByteArray();
    QTimer stream;
    stream.setInterval(StreamMs);
    // running is a local taken by reference, so the timer has to be stopped before this scope
    // ends. It can fire only if the waiter turns the event loop while it waits.
    connect(&stream, &QTimer::timeout, this, [&] { emit modalStreaming(running); });
    stream.start();
    if (commands) {
        QStringList templates;
        for (const StageCommand& command : std::as_const(*commands))
            templates << command.commandTemplate;
        report.run = toolRun(chainToolRun(appDir_, chain, templates, input.object), running);
        report.steps = int(chain.steps.size());
        report.chain = chainOutcomeRead(appDir_, chain.steps.size(), report.run.batch);
        // The script told is the failed step's, else the last one's. In a chain of three with
        // failedStep 1 it is the second script.
        report.script =
            chain.steps[report.chain.failed() ? report.chain.failedStep : chain.steps.size() - 1]
                .script;
    } else {
        report.run = scriptRun(input, running);
        report.chain = chainOutcomeRead(appDir_, 1, report.run.batch);
    }
    stream.stop();
    report.over = std::move(over);
    // Slots of mainRunDone can poll this while they load the result. That is why modalEnd comes
    // after the signal: modal_ still points to running, so endThen can stop the load. The function
    // refers to a local, so a slot must not keep it for later.
    report.keepGoing = [this, &running] { return !ending_ && running.poll(); };
    emit mainRunDone(report);
    modalEnd(running);
    // A run the user stopped may be a pattern that never ends: grep is not asked again. The
    // matches are the whole object's.
    const ToolOutcome& run = report.run;
    if (!ending_ && run.batch.started && !run.batch.stopped && !report.over && !commands)
        startMatches(input.commandTemplate);
    afterModal();
    changed(before);
}

// Returns without a signal while anything runs, the search for matches included. Unlike runModal
// it does not stop an auto-run to take its place.
void RunScheduler::runView(ViewKind kind) {
    if (busy() || ending_)
        return;
    const RunState before = state();
    autoTimer_.stop();
    const ScriptView& view = scriptView(kind);
    RunInput input;
    input.appDir = appDir_;
    input.script = source_.script();
    input.object = source_.object();
    input.commandTemplate = commandTemplate();
    // In a chain the view runs on the step shown, over that step's real input: the output of
    // the steps before it.
    const Chain chain = source_.chain();
    std::optional<QList<StageCommand>> commands;
    // The source's step may lie outside the chain: 5 in a chain of three becomes 2.
    const int step = std::clamp(source_.currentStep(), 0, int(chain.steps.size()) - 1);
    if (chain.steps.size() > 1) {
        commands = stageCommands(chain, Templates::Kept);
        if (!commands)
            return changed(before);
        const std::optional<RunLanguage> lang = source_.languageNamed(chain.steps[step].language);
        input.commandTemplate = lang ? lang->commandTemplate : QString();
    }
    if (!view.fits(input.commandTemplate)) {
        emit refused({RunRefusal::ViewUnfit, {}, {}, {}, kind, false, commands ? step : -1});
        return changed(before);
    }
    // A script that never ends is stopped as a run is: the same waiter, with its Stop.
    const std::unique_ptr<BatchWaiter> waiter = waiterFactory_();
    ModalRun running(*waiter);
    modalBegin(running, RunState::Main::View, before);
    QByteArray stepInput;
    MainRunReport failed;
    // Runs the steps before the one shown. For step 2 those are 0 and 1; for step 0 nothing runs
    // and stepInput is the object itself.
    if (commands && !stagesRun(*commands, input.object, step, running, &stepInput, failed)) {
        // A step before it failed or was stopped: that is the outcome to tell.
        if (!ending_)
            emit mainRunDone(failed);
    } else {
        if (commands) {
            // Only a view of stepInput, which therefore has to live until scriptViewRun is back.
            input.object = stepInput;
            input.script = chain.steps[step].script;
        }
        const ViewValue value = scriptViewRun(view, input, running);
        if (!ending_)
            emit viewDone(kind, value);
    }
    modalEnd(running);
    afterModal();
    changed(before);
}

// A request during an auto-run waits in pendingOutput_, where a later one replaces it. The step is
// checked against the chain only when its run starts, since the chain may have changed by then.
void RunScheduler::runStepOutput(int step) {
    if (ending_)
        return;
    if (autoProcess_) {
        // As F5: the auto-run's group ends, and the step's output follows.
        pendingOutput_ = step;
        autoStale_ = true;
        autoProcess_->stop();
        return;
    }
    if (busy())
        return;
    const RunState before = state();
    const Chain chain = source_.chain();
    if (step < 0 || step >= chain.steps.size())
        return;
    const std::optional<QList<StageCommand>> commands = stageCommands(chain, Templates::Kept);
    if (!commands)
        return;
    autoTimer_.stop();
    stopMatches();
    const std::unique_ptr<BatchWaiter> waiter = waiterFactory_();
    ModalRun running(*waiter);
    modalBegin(running, RunState::Main::Modal, before);
    emit modalStarting();
    const QByteArrayView object = source_.object();
    MainRunReport report;
    QByteArray input, output;
    // The first call gets what goes into the step, the second, asking for one step more, what
    // comes out of it. Outputs the first call stored in stages_ are where the second looks before
    // it runs anything. If either fails, report tells the step that ended it.
    if (stagesRun(*commands, object, step, running, &input, report) &&
        stagesRun(*commands, object, step + 1, running, &output, report)) {
        report.outputOf = step;
        report.stepInput = input;
        report.step = step;
        report.script = chain.steps[step].script;
        if (!report.run.batch.started) {
            // Every output was kept: nothing ran, and the kept one is the result.
            report.run.batch.started = true;
            report.run.batch.exitStatus = 0;
        }
        // Puts this step's output in the result work file whether it was run or kept. A failed
        // write is told in the report's failure.
        textFileWrite(appDir_ + QString::fromLatin1(ResultWorkName), output, &report.run.failure);
    }
    report.keepGoing = [this, &running] { return !ending_ && running.poll(); };
    if (!ending_)
        emit mainRunDone(report);
    modalEnd(running);
    afterModal();
    changed(before);
}

// Emits the refusal itself, while chainCommands hands it back to the caller.
std::optional<QList<StageCommand>> RunScheduler::stageCommands(const Chain& chain,
                                                               Templates which) {
    RunRefused refusal;
    std::optional<QList<StageCommand>> commands = stagePlan(chain, which, &refusal);
    if (!commands)
        emit refused(refusal);
    return commands;
}

std::optional<QList<StageCommand>> RunScheduler::chainCommands(const Chain& chain, bool autoRun,
                                                               RunRefused* refusal) const {
    return stagePlan(chain, autoRun ? Templates::Auto : Templates::Plain, refusal);
}

// Gives a command for every step or nothing: the first step that cannot run fills refusal and ends
// the plan. Plain takes the language's run template. Auto takes the template autoRunPlan allows
// and refuses a step it holds back. Kept takes the allowed one too, but falls back to the plain
// one, so its commands are an auto-run's wherever that may run, and outputs an auto-run stored can
// be asked for by the same commands.
std::optional<QList<StageCommand>> RunScheduler::stagePlan(const Chain& chain, Templates which,
                                                           RunRefused* refusal) const {
    QList<StageCommand> commands;
    for (qsizetype k = 0; k < chain.steps.size(); ++k) {
        const ChainStep& step = chain.steps[k];
        const std::optional<RunLanguage> lang =
            step.language.isEmpty() ? std::nullopt : source_.languageNamed(step.language);
        if (!lang || lang->commandTemplate.trimmed().isEmpty()) {
            *refusal = {RunRefusal::NoLanguage, {}, step.language, {}, {}, false, int(k)};
            return std::nullopt;
        }
        // Each step with its language's options, as a script of that language alone.
        QString command = lang->runTemplate();
        if (which != Templates::Plain) {
            // Each step is held to what an auto-run of it alone may do.
            const AutoRunPlan plan =
                autoRunPlan(lang->commandTemplate, step.script, source_.languageAllowed(lang->name),
                            appDir_, lang->options);
            if (plan.runs())
                command = plan.commandTemplate;
            else if (which == Templates::Auto) {
                *refusal = {RunRefusal::AutoHeld, plan.guard, lang->name, plan.held, {},
                            plan.heldOption,      int(k)};
                return std::nullopt;
            }
        }
        commands.append(StageCommand{command, step.script});
    }
    return commands;
}

// Gets the output of the first count steps and runs just those that stages_ has no output for.
// With count 3 and one output kept, step 1 reads stages_.output(0), step 2 reads carry, and the
// last carry is the answer. On false, output is left as it was.
bool RunScheduler::stagesRun(const QList<StageCommand>& commands, QByteArrayView object, int count,
                             BatchWaiter& waiter, QByteArray* output, MainRunReport& report) {
    const int kept = stages_.kept(object, commands);
    if (kept >= count) {
        *output = count == 0 ? object.toByteArray() : stages_.output(count - 1).toByteArray();
        return true;
    }
    stages_.begin(object, commands, kept);
    QByteArray carry;
    for (int k = kept; k < count; ++k) {
        RunInput in;
        in.appDir = appDir_;
        in.script = commands[k].script;
        in.commandTemplate = commands[k].commandTemplate;
        in.object = k > kept ? QByteArrayView(carry) : k == 0 ? object : stages_.output(k - 1);
        ToolRun run = scriptToolRun(in);
        run.read = {QString::fromLatin1(ResultWorkName)};
        emit stageStarting(k);
        report.run = toolRun(run, waiter);
        report.steps = int(commands.size());
        // A step that fails ends the work before store, so its output is not kept for a later run.
        // chain is filled only for a step that finished; one that was cut short is told by
        // report.run alone.
        if (!report.run.finished() || report.run.batch.exitStatus != 0) {
            report.step = k;
            report.script = commands[k].script;
            if (report.run.finished())
                report.chain =
                    ChainOutcome{k, report.run.batch.exitStatus, report.run.batch.console};
            return false;
        }
        carry = report.run.output.empty() ? QByteArray() : report.run.output.front();
        stages_.store(k, carry);
    }
    report.droppedFrom = stages_.droppedFrom();
    *output = carry;
    return true;
}

// Until modalEnd busy() is true, so a further modal run, view or step output is turned away and an
// auto-run that comes due is held.
void RunScheduler::modalBegin(ModalRun& run, RunState::Main kind, const RunState& before) {
    modal_ = &run;
    modalKind_ = kind;
    changed(before);
}

// run is a local of the caller, so modal_ has to be cleared before it goes.
void RunScheduler::modalEnd(ModalRun& run) {
    run.finish();
    modal_ = nullptr;
    modalKind_ = RunState::Main::Idle;
}

// Has to follow modalEnd, because endIfIdle does nothing while modal_ is set. A held auto-run gets
// a full new pause and not an immediate start.
void RunScheduler::afterModal() {
    if (ending_) {
        endIfIdle();
        return;
    }
    if (autoPending_) {
        autoPending_ = false;
        autoTimer_.start();
    }
}

// Switching on counts as a change of input, so a run follows after the pause. Switching off drops
// the pause and a held run; autoStale_ keeps the result of the process being stopped from being
// reported.
void RunScheduler::autoRunSwitched() {
    const RunState before = state();
    if (source_.autoRunOn()) {
        inputChanged();
        return;
    }
    autoTimer_.stop();
    autoPending_ = false;
    if (autoProcess_) {
        autoStale_ = true;
        autoProcess_->stop();
    }
    changed(before);
}

// Starting a QTimer that is active starts it over, so the run waits for a gap in the changes.
// autoStale_ is set before stop(), so the end is taken as that of an outdated run however soon it
// comes.
void RunScheduler::inputChanged() {
    const RunState before = state();
    stopMatches(); // of texts that are no more
    if (ending_ || !source_.autoRunOn()) {
        changed(before);
        return;
    }
    if (autoProcess_) {
        // The run's input is out of date: its whole group ends, and the pause starts again.
        autoStale_ = true;
        autoProcess_->stop();
    }
    autoTimer_.start();
    changed(before);
}

void RunScheduler::autoStart() {
    const RunState before = state();
    if (ending_ || !source_.autoRunOn())
        return changed(before);
    if (modal_) {
        autoPending_ = true;
        return changed(before);
    }
    if (autoProcess_)
        return changed(before); // a stale run is ending: its end starts the pause again
    if (const Chain chain = source_.chain(); chain.steps.size() > 1) {
        autoStartChain(chain);
        return changed(before);
    }
    // A big object runs over its beginning; F5 runs the whole.
    const QByteArrayView object = source_.object();
    const QByteArrayView head = objectHead(object, AutoRunObjectLimit);
    autoOver_.reset();
    // Set only when the object was cut. autoOver_ owns the bytes that the run reads, and the
    // report carries it, so a result over the beginning can be told from one over the whole.
    if (head.size() < object.size())
        autoOver_ = RunSelection{0, head.toByteArray()};
    stopMatches();
    // Run at every pause in typing, the script is half-typed: it runs only where it can do
    // nothing that the user did not ask for.
    const std::optional<RunLanguage> language = source_.language();
    const QString name = language ? language->name : QString();
    const QString command = commandTemplate();
    // What runs is the plan's own template; command only helps to decide what the refusal says.
    const AutoRunPlan plan =
        language ? autoRunPlan(language->commandTemplate, source_.script(),
                               source_.languageAllowed(name), appDir_, language->options)
                 : AutoRunPlan{};
    if (!plan.runs()) {
        // Without a template there is nothing to tell but that the result is not this script's.
        emit refused({RunRefusal::AutoHeld,
                      plan.guard,
                      plan.guard == AutoRunGuard::ToolOption || !command.trimmed().isEmpty()
                          ? name
                          : QString(),
                      plan.held,
                      {},
                      plan.heldOption});
        return changed(before);
    }
    RunInput input;
    input.appDir = appDir_;
    input.script = source_.script();
    input.object = autoOver_ ? QByteArrayView(autoOver_->bytes) : object;
    input.commandTemplate = plan.commandTemplate;
    // Copied, because the text can change while the process runs and the report has to give the
    // script that ran.
    autoScript_ = input.script.toByteArray();
    emit autoStarting();
    auto* process = new ToolProcess(this);
    autoStale_ = false;
    autoTimedOut_ = false;
    ToolRun run = scriptToolRun(input);
    run.limits = autoRunLimits();
    // finished is connected only after a start that worked, so a failed one is reported right
    // here, with autoProcess_ still null.
    if (!process->start(run)) {
        MainRunReport report;
        report.run = process->outcome();
        report.script = autoScript_;
        report.autoRun = true;
        report.over = autoOver_;
        delete process;
        emit mainRunDone(report);
        return changed(before);
    }
    autoProcess_ = process;
    connect(process, &ToolProcess::finished, this, &RunScheduler::autoFinished);
    autoLimit_.start();
    changed(before);
}

void RunScheduler::autoStartChain(const Chain& chain) {
    // The first step goes over the object's beginning as a single script would.
    const QByteArrayView object = source_.object();
    const QByteArrayView head = objectHead(object, AutoRunObjectLimit);
    autoOver_.reset();
    if (head.size() < object.size())
        autoOver_ = RunSelection{0, head.toByteArray()};
    stopMatches();
    const std::optional<QList<StageCommand>> commands = stageCommands(chain, Templates::Auto);
    if (!commands)
        return;
    autoCommands_ = *commands;
    const QByteArrayView input = autoOver_ ? QByteArrayView(autoOver_->bytes) : object;
    // The steps before the first changed one keep their outputs; the last one always runs, its
    // result being the window's.
    autoFrom_ = std::min(stages_.kept(input, autoCommands_), int(autoCommands_.size()) - 1);
    stages_.begin(input, autoCommands_, autoFrom_);
    autoCarry_.clear();
    autoStale_ = false;
    autoTimedOut_ = false;
    emit autoStarting();
    autoStage(autoFrom_);
}

// Reads the output of the step just run, or a kept output for the first step that runs, or for
// step 0 the object or its beginning. autoLimit_ starts anew with each step, so a chain of three
// can take up to three limits.
void RunScheduler::autoStage(int step) {
    const StageCommand& command = autoCommands_[step];
    RunInput input;
    input.appDir = appDir_;
    input.script = command.script;
    input.commandTemplate = command.commandTemplate;
    input.object = step > autoFrom_ ? QByteArrayView(autoCarry_)
                   : step > 0       ? stages_.output(step - 1)
                   : autoOver_      ? QByteArrayView(autoOver_->bytes)
                                    : source_.object();
    autoScript_ = command.script;
    // A step of 0 or more tells autoFinished that the process belongs to a chain. So each way out
    // of the chain has to set it back to -1, or the next single script would be taken for a step.
    autoStep_ = step;
    ToolRun run = scriptToolRun(input);
    run.limits = autoRunLimits();
    const bool last = step + 1 == autoCommands_.size();
    // Only an output that feeds a next step is read back; autoChainFinished takes it from
    // run.output.
    if (!last)
        run.read = {QString::fromLatin1(ResultWorkName)};
    auto* process = new ToolProcess(this);
    emit stageStarting(step);
    if (!process->start(run)) {
        MainRunReport report;
        report.run = process->outcome();
        report.script = autoScript_;
        report.autoRun = true;
        report.over = autoOver_;
        report.steps = int(autoCommands_.size());
        report.step = step;
        report.ranFrom = autoFrom_;
        delete process;
        autoStep_ = -1;
        emit mainRunDone(report);
        return;
    }
    autoProcess_ = process;
    connect(process, &ToolProcess::finished, this, &RunScheduler::autoFinished);
    autoLimit_.start();
}

// Goes on only after a step that finished in time, with exit status 0 and within its limits. Any
// other end, and the end of the last step, is reported as the chain's. The output is stored on the
// first path alone, so the last step's does not go into stages_.
void RunScheduler::autoChainFinished(ToolProcess* process) {
    const int step = autoStep_;
    const ToolOutcome& run = process->outcome();
    const bool ok = run.finished() && !autoTimedOut_ && run.batch.exitStatus == 0 &&
                    batchLimitHit(run.batch) == LimitHit::None;
    if (ok && step + 1 < autoCommands_.size()) {
        autoCarry_ = run.output.empty() ? QByteArray() : run.output.front();
        stages_.store(step, autoCarry_);
        autoStage(step + 1);
        return;
    }
    MainRunReport report;
    report.run = run;
    report.script = autoScript_;
    report.autoRun = true;
    report.timedOut = autoTimedOut_;
    report.over = autoOver_;
    report.steps = int(autoCommands_.size());
    report.step = step;
    report.ranFrom = autoFrom_;
    report.droppedFrom = stages_.droppedFrom();
    if (run.finished() && run.batch.exitStatus != 0)
        report.chain = ChainOutcome{step, run.batch.exitStatus, run.batch.console};
    autoStep_ = -1;
    autoCarry_.clear();
    emit mainRunDone(report);
}

// The order of the tests is the order of priority: ending, a waiting modal run, a waiting step
// output, an outdated run, and only then a result to report. The outcome of a run that was
// overtaken is dropped.
void RunScheduler::autoFinished() {
    const RunState before = state();
    ToolProcess* process = autoProcess_;
    // Cleared before the rest, because busy() must no longer count the old process and autoStage
    // may put the next step's process here.
    autoProcess_ = nullptr;
    autoLimit_.stop();
    // deleteLater keeps the object until control is back in the event loop, so its outcome can
    // still be read below.
    process->deleteLater(); // it is telling its end now
    const bool chained = autoStep_ >= 0;
    if (chained && (ending_ || modalPending_ || autoStale_)) {
        autoStep_ = -1;
        autoCarry_.clear();
    }
    if (ending_) {
        endIfIdle();
        return changed(before);
    }
    if (modalPending_) {
        modalPending_ = false;
        autoPending_ = false;
        const bool selection = modalPendingSelection_;
        // Put off to the event loop, as runModal would otherwise wait inside the finished signal
        // of the old process.
        QTimer::singleShot(0, this, [this, selection] { runModal(selection); });
        return changed(before);
    }
    if (pendingOutput_) {
        const int step = *pendingOutput_;
        pendingOutput_.reset();
        autoStale_ = false;
        QTimer::singleShot(0, this, [this, step] { runStepOutput(step); });
        return changed(before);
    }
    if (autoStale_) {
        // Out of date: the next run follows the pause, which a change has started.
        autoStale_ = false;
        // When inputChanged has started the pause already, a second start would only draw it out.
        if (source_.autoRunOn() && !autoTimer_.isActive())
            autoTimer_.start();
        return changed(before);
    }
    if (chained) {
        autoChainFinished(process);
        return changed(before);
    }
    MainRunReport report;
    report.run = process->outcome();
    report.script = autoScript_;
    report.autoRun = true;
    report.timedOut = autoTimedOut_;
    report.over = autoOver_;
    report.chain = chainOutcomeRead(appDir_, 1, report.run.batch);
    emit mainRunDone(report);
    // Only a grep that took the pattern and found lines within its limits is asked again, under
    // the same limits.
    const ToolOutcome& run = report.run;
    // The matches are the whole object's: a result of part of it has none.
    if (run.finished() && !autoTimedOut_ && run.batch.exitStatus == 0 &&
        batchLimitHit(run.batch) == LimitHit::None && !report.over)
        startMatches(commandTemplate(), run.batch.limits);
    changed(before);
}

// A command that is not grep's ends any older search and starts none. matchJob_ is a member
// because matchesFinished needs the same job to read the outcome.
void RunScheduler::startMatches(const QString& command, const RunLimits& limits) {
    stopMatches();
    if (!isGrepTemplate(command))
        return;
    // grep reads the object work file the run has just written, as the run's own grep did.
    const ScriptView& view = scriptView(ViewKind::Matches);
    RunInput input;
    input.appDir = appDir_;
    input.script = source_.script();
    input.object = source_.object();
    input.commandTemplate = command;
    matchJob_ = view.make(input);
    matchJob_.tool.limits = limits;
    auto* process = new ToolProcess(this);
    const bool started = process->start(matchJob_.tool);
    matchJob_.tool.inputs.clear(); // views of the texts, which go on changing
    if (!started) {
        const ViewValue value = view.read(process->outcome(), matchJob_);
        delete process;
        emit viewDone(ViewKind::Matches, value);
        return;
    }
    matches_ = process;
    connect(process, &ToolProcess::finished, this, &RunScheduler::matchesFinished);
}

// matches_ is cleared at once, so busy() no longer counts a process that is still ending.
// deleteLater is connected before stop(), so even an immediate end frees the object.
void RunScheduler::stopMatches() {
    if (!matches_)
        return;
    // What it finds is of texts that are no more: it ends unseen.
    ToolProcess* process = matches_;
    matches_ = nullptr;
    process->disconnect(this);
    connect(process, &ToolProcess::finished, process, &QObject::deleteLater);
    process->stop();
}

// A process let go by stopMatches does not come here, its connection being cut. One stopped by
// endThen does, and its end may be the last one waited for.
void RunScheduler::matchesFinished() {
    const RunState before = state();
    ToolProcess* process = matches_;
    matches_ = nullptr;
    process->deleteLater();
    if (ending_) {
        endIfIdle();
        return changed(before);
    }
    emit viewDone(ViewKind::Matches,
                  scriptView(ViewKind::Matches).read(process->outcome(), matchJob_));
    changed(before);
}

// Calls then as soon as nothing runs, which can be before this returns. Waiting requests are
// dropped so that a resume() before the last process ends does not bring them back. matches_ is
// stopped but not let go, so its end is waited for too. A second call while ending is ignored,
// along with its function.
void RunScheduler::endThen(std::function<void()> then) {
    if (ending_)
        return;
    const RunState before = state();
    ending_ = true;
    then_ = std::move(then);
    autoTimer_.stop();
    autoLimit_.stop();
    autoPending_ = false;
    modalPending_ = false;
    pendingOutput_.reset();
    // The batch's whole group ends first; the stop goes on once the run is over.
    if (modal_)
        modal_->stopRun();
    if (autoProcess_)
        autoProcess_->stop();
    if (matches_)
        matches_->stop();
    changed(before);
    endIfIdle();
}

// The function is dropped as well, so a process that ends later no longer sets it off.
void RunScheduler::resume() {
    const RunState before = state();
    ending_ = false;
    then_ = nullptr;
    changed(before);
}

// then_ is emptied before the call, so a function that leads back here does not run twice. The
// local copy keeps it alive even if the call sets a new then_.
void RunScheduler::endIfIdle() {
    if (!ending_ || busy() || !then_)
        return;
    const std::function<void()> then = std::move(then_);
    then_ = nullptr;
    then();
}

} // namespace ruvex
