#include "run/runscheduler.h"

#include "run/objecthead.h"
#include "run/scriptrun.h"

namespace ruvex {

// The waiter of a modal run, through which the stop sequence ends the batch first.
class RunScheduler::ModalRun : public BatchWaiter {
public:
    explicit ModalRun(BatchWaiter& inner) : inner_(inner) {}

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
    delete autoProcess_;
    delete matches_;
}

void RunScheduler::setTimes(int pauseMs, int limitMs) {
    autoTimer_.setInterval(pauseMs);
    autoLimit_.setInterval(limitMs);
}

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

bool RunScheduler::busy() const {
    return modal_ || autoProcess_ || matches_;
}

void RunScheduler::changed(const RunState& before) {
    const RunState now = state();
    if (!(now == before))
        emit stateChanged(now);
}

QString RunScheduler::commandTemplate() const {
    const std::optional<RunLanguage> language = source_.language();
    return language ? language->runTemplate() : QString();
}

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
        modalPendingSelection_ = selection;
        autoStale_ = true;
        autoProcess_->stop();
        changed(before);
        return;
    }
    if (modal_)
        return;
    autoTimer_.stop();
    stopMatches();
    const std::unique_ptr<BatchWaiter> waiter = waiterFactory_();
    ModalRun running(*waiter);
    modal_ = &running;
    modalKind_ = RunState::Main::Modal;
    changed(before);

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
    connect(&stream, &QTimer::timeout, this, [&] { emit modalStreaming(running); });
    stream.start();
    report.run = scriptRun(input, running);
    stream.stop();
    report.over = std::move(over);
    report.keepGoing = [this, &running] { return !ending_ && running.poll(); };
    emit mainRunDone(report);
    running.finish();
    modal_ = nullptr;
    modalKind_ = RunState::Main::Idle;
    // A run the user stopped may be a pattern that never ends: grep is not asked again. The
    // matches are the whole object's.
    const ToolOutcome& run = report.run;
    if (!ending_ && run.batch.started && !run.batch.stopped && !report.over)
        startMatches(input.commandTemplate);
    afterModal();
    changed(before);
}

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
    if (!view.fits(input.commandTemplate)) {
        emit refused({RunRefusal::ViewUnfit, {}, {}, {}, kind});
        return changed(before);
    }
    // A script that never ends is stopped as a run is: the same waiter, with its Stop.
    const std::unique_ptr<BatchWaiter> waiter = waiterFactory_();
    ModalRun running(*waiter);
    modal_ = &running;
    modalKind_ = RunState::Main::View;
    changed(before);
    const ViewValue value = scriptViewRun(view, input, running);
    if (!ending_)
        emit viewDone(kind, value);
    running.finish();
    modal_ = nullptr;
    modalKind_ = RunState::Main::Idle;
    afterModal();
    changed(before);
}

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
    // A big object runs over its beginning; F5 runs the whole.
    const QByteArrayView object = source_.object();
    const QByteArrayView head = objectHead(object, AutoRunObjectLimit);
    autoOver_.reset();
    if (head.size() < object.size())
        autoOver_ = RunSelection{0, head.toByteArray()};
    stopMatches();
    // Run at every pause in typing, the script is half-typed: it runs only where it can do
    // nothing that the user did not ask for.
    const std::optional<RunLanguage> language = source_.language();
    const QString name = language ? language->name : QString();
    const QString command = commandTemplate();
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
    autoScript_ = input.script.toByteArray();
    emit autoStarting();
    auto* process = new ToolProcess(this);
    autoStale_ = false;
    autoTimedOut_ = false;
    ToolRun run = scriptToolRun(input);
    run.limits = autoRunLimits();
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

void RunScheduler::autoFinished() {
    const RunState before = state();
    ToolProcess* process = autoProcess_;
    autoProcess_ = nullptr;
    autoLimit_.stop();
    process->deleteLater(); // it is telling its end now
    if (ending_) {
        endIfIdle();
        return changed(before);
    }
    if (modalPending_) {
        modalPending_ = false;
        autoPending_ = false;
        const bool selection = modalPendingSelection_;
        QTimer::singleShot(0, this, [this, selection] { runModal(selection); });
        return changed(before);
    }
    if (autoStale_) {
        // Out of date: the next run follows the pause, which a change has started.
        autoStale_ = false;
        if (source_.autoRunOn() && !autoTimer_.isActive())
            autoTimer_.start();
        return changed(before);
    }
    MainRunReport report;
    report.run = process->outcome();
    report.script = autoScript_;
    report.autoRun = true;
    report.timedOut = autoTimedOut_;
    report.over = autoOver_;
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

void RunScheduler::resume() {
    const RunState before = state();
    ending_ = false;
    then_ = nullptr;
    changed(before);
}

void RunScheduler::endIfIdle() {
    if (!ending_ || busy() || !then_)
        return;
    const std::function<void()> then = std::move(then_);
    then_ = nullptr;
    then();
}

} // namespace ruvex
