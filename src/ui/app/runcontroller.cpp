#include "ui/app/runcontroller.h"

#include "run/autorunguard.h"
#include "run/diagnostics.h"
#include "run/gawkprofile.h"
#include "run/grepmatches.h"
#include "run/objecthead.h"
#include "run/scriptrun.h"
#include "run/sedtrace.h"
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

#include <QAction>
#include <QFileInfo>

namespace ruvex {

// The waiter of a modal run, through which the stop sequence ends the batch first.
class RunController::ModalRun : public BatchWaiter {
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

RunController::RunController(Common& common, ScriptWindow* script, ObjectWindow* object,
                             ResultWindow* result, WaiterFactory waiterFactory, QObject* parent)
    : QObject(parent), common_(common), script_(script), object_(object), result_(result),
      waiterFactory_(std::move(waiterFactory)) {
    autoTimer_.setSingleShot(true);
    autoTimer_.setInterval(AutoRunDelayMs);
    autoTimer_.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    connect(&autoTimer_, &QTimer::timeout, this, &RunController::autoStart);
    autoLimit_.setSingleShot(true);
    autoLimit_.setInterval(AutoRunTimeLimitMs);
    connect(&autoLimit_, &QTimer::timeout, this, [this] {
        if (!autoProcess_)
            return;
        autoTimedOut_ = true;
        autoProcess_->stop();
    });
}

RunController::~RunController() {
    // A process object ends its group when it goes; its signals must not reach this one then.
    if (autoProcess_)
        autoProcess_->disconnect(this);
    if (matches_)
        matches_->disconnect(this);
    delete autoProcess_;
    delete matches_;
}

bool RunController::busy() const {
    return modal_ || autoProcess_ || matches_;
}

QString RunController::selectedTemplate() const {
    // No selection (-1) finds entry 0, whose template is empty.
    const int entry = script_->listIndex() + 1;
    return entry >= 0 && entry < LangTable::Size ? common_.langs(entry).command : QString();
}

QString RunController::selectedLanguage() const {
    const int entry = script_->listIndex() + 1;
    return entry > 0 && entry < LangTable::Size ? common_.langs(entry).name : QString();
}

void RunController::setAllowedLanguages(const QStringList& languages) {
    allowed_ = languages;
}

bool RunController::autoRunOn() const {
    return script_->autoRunAction()->isChecked();
}

void RunController::runModal(bool selection) {
    if (ending_)
        return;
    std::optional<RanOver> over;
    if (selection) {
        TextArea* area = object_->editor();
        const auto [start, end] = area->selectedSpan();
        if (end <= start) {
            script_->report(noSelectionMessage());
            return;
        }
        over = RanOver{start, area->selectedBytes()};
    }
    if (autoProcess_) {
        // F5 wins: the auto-run's group ends and the modal run follows.
        modalPending_ = true;
        autoStale_ = true;
        autoProcess_->stop();
        return;
    }
    if (modal_)
        return;
    autoTimer_.stop();
    stopMatches();
    const std::unique_ptr<BatchWaiter> waiter = waiterFactory_(script_);
    ModalRun running(*waiter);
    modal_ = &running;

    RunInput input;
    input.appDir = common_.appDir;
    input.script = script_->editor()->bytes();
    input.object = over ? QByteArrayView(over->bytes) : object_->editor()->bytes();
    input.commandTemplate = selectedTemplate();
    // The texts cannot change while the indicator waits; a copy outlives the buffer's moves.
    const QByteArray script = input.script.toByteArray();
    script_->clearReport();
    // The result window shows what the tool has written so far while the batch runs.
    const QString resultFile = common_.appFile(ResultWorkName);
    const FileStamp before = fileStampOf(resultFile);
    QTimer stream;
    stream.setInterval(StreamMs);
    connect(&stream, &QTimer::timeout, this, [&] {
        const qint64 shown = result_->document()->streamResult(resultFile, before);
        if (shown >= 0)
            running.progress(shown);
    });
    stream.start();
    const RunOutcome run = ruvex::scriptRun(input, running);
    stream.stop();
    if (run.batch.started)
        selection_ = std::move(over);
    showOutcome(run, script, false);
    if (run.batch.started && !ending_) {
        // The rest of the result comes in after what the run showed, the indicator's Stop still
        // live.
        const LoadOutcome load =
            result_->document()->loadResult(resultFile, [&] { return !ending_ && running.poll(); });
        if (load.failure)
            script_->report(runMessage(load.failure));
        else if (load.stopped)
            result_->report(partialResultMessage(result_->editor()->byteLength(),
                                                 QFileInfo(resultFile).size()));
        result_->diffView()->refresh();
    }
    result_->document()->endStream();
    running.finish();
    modal_ = nullptr;
    // A run the user stopped may be a pattern that never ends: grep is not asked again. The
    // matches are the whole object's.
    if (!ending_ && run.batch.started && !run.batch.stopped && !selection_)
        startMatches(input.commandTemplate);
    afterModal();
}

void RunController::resultToObject() {
    if (result_->document()->isPartial()) {
        script_->report(partialResultToObjectMessage());
        return;
    }
    const QByteArray result = result_->editor()->bytes().toByteArray();
    TextArea* area = object_->editor();
    if (selection_) {
        const QByteArrayView text = area->bytes();
        const qsizetype start = selection_->start;
        const qsizetype length = selection_->bytes.size();
        if (start + length > text.size() || text.sliced(start, length) != selection_->bytes) {
            script_->report(selectionChangedMessage());
            return;
        }
        area->replaceRange(start, start + length, result);
        area->select(start, start + result.size());
        // The result now stands where the selection was: done again, it changes nothing.
        selection_->bytes = result;
    } else {
        area->replaceText(result);
    }
    object_->toFront();
    object_->report(resultToObjectMessage());
}

QByteArrayView RunController::resultSource() const {
    return selection_ ? QByteArrayView(selection_->bytes) : object_->editor()->bytes();
}

void RunController::afterModal() {
    if (ending_) {
        endIfIdle();
        return;
    }
    if (autoPending_) {
        autoPending_ = false;
        autoTimer_.start();
    }
}

void RunController::showOutcome(const ToolOutcome& run, QByteArrayView script, bool autoRun) {
    if (run.failure)
        script_->report(runMessage(run.failure));
    result_->showRun(run, script_->path(), object_->path());
    showDiagnostics(run, script);
    if (!run.batch.started) {
        result_->setResultNote(staleResultMessage(StaleResult::NotRun), true);
        return;
    }
    result_->setResultNote(QString(), false);
    result_->clearReport();
    object_->matchView()->clear();
    if (!autoRun) {
        result_->toFront();
    }
}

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
        consoleMarks_ = -1;
        if (run.batch.exitStatus == 0)
            marks.clear(); // the marks go with a successful run
        return;
    }
    marks.set(found);
    consoleMarks_ = run.batch.consoleTruncated ? 1 : 0; // the pane's "(先頭を省略)" line
    script_->report(diagnosticText(found[0].message, script_->path(), object_->path()));
}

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

void RunController::setAutoRun(bool on) {
    if (on) {
        inputChanged();
        return;
    }
    autoTimer_.stop();
    autoPending_ = false;
    if (autoProcess_) {
        autoStale_ = true;
        autoProcess_->stop();
    }
}

void RunController::inputChanged() {
    stopMatches(); // of texts that are no more
    if (!ending_ && !autoRunOn() && result_->showsRunResult())
        result_->setResultNote(staleResultMessage(StaleResult::Changed), true);
    if (ending_ || !autoRunOn())
        return;
    if (autoProcess_) {
        // The run's input is out of date: its whole group ends, and the pause starts again.
        autoStale_ = true;
        autoProcess_->stop();
    }
    autoTimer_.start();
}

void RunController::autoStart() {
    if (ending_ || !autoRunOn())
        return;
    if (modal_) {
        autoPending_ = true;
        return;
    }
    if (autoProcess_)
        return; // a stale run is ending: its end starts the pause again
    // A big object runs over its beginning; F5 runs the whole.
    const QByteArrayView object = object_->editor()->bytes();
    const QByteArrayView head = objectHead(object, AutoRunObjectLimit);
    autoOver_.reset();
    if (head.size() < object.size())
        autoOver_ = RanOver{0, head.toByteArray()};
    stopMatches();
    // Run at every pause in typing, the script is half-typed: it runs only where it can do
    // nothing that the user did not ask for.
    const QString language = selectedLanguage();
    const AutoRunPlan plan =
        autoRunPlan(selectedTemplate(), script_->editor()->bytes(), allowed_.contains(language));
    if (!plan.runs()) {
        if (!selectedTemplate().trimmed().isEmpty())
            script_->report(autoRunHeldMessage(plan.guard, language));
        result_->setResultNote(staleResultMessage(StaleResult::Held), true);
        return;
    }
    RunInput input;
    input.appDir = common_.appDir;
    input.script = script_->editor()->bytes();
    input.object = autoOver_ ? QByteArrayView(autoOver_->bytes) : object;
    input.commandTemplate = plan.commandTemplate;
    autoScript_ = input.script.toByteArray();
    ToolRun run = scriptToolRun(input);
    script_->clearReport();
    auto* process = new ToolProcess(this);
    autoStale_ = false;
    autoTimedOut_ = false;
    if (!process->start(run)) {
        showOutcome(process->outcome(), autoScript_, true);
        delete process;
        return;
    }
    autoProcess_ = process;
    connect(process, &ToolProcess::finished, this, &RunController::autoFinished);
    autoLimit_.start();
}

void RunController::autoFinished() {
    ToolProcess* process = autoProcess_;
    autoProcess_ = nullptr;
    autoLimit_.stop();
    process->deleteLater(); // it is telling its end now
    const ToolOutcome run = process->outcome();
    if (ending_) {
        endIfIdle();
        return;
    }
    if (modalPending_) {
        modalPending_ = false;
        autoPending_ = false;
        QTimer::singleShot(0, this, [this] { runModal(); });
        return;
    }
    if (autoStale_) {
        // Out of date: the next run follows the pause, which a change has started.
        autoStale_ = false;
        if (autoRunOn() && !autoTimer_.isActive())
            autoTimer_.start();
        return;
    }
    if (run.batch.started)
        selection_ = autoOver_; // the whole object, or the beginning the run took
    showOutcome(run, autoScript_, true);
    if (autoTimedOut_)
        script_->report(autoRunTimedOutMessage(AutoRunTimeLimitMs / 1000));
    if (!run.batch.started)
        return;
    // A half-typed script the tool refuses, or one cut short, leaves the last result shown,
    // marked as not this script's, rather than an empty one at each pause.
    if (autoTimedOut_ || (run.batch.exitStatus != 0 && !run.batch.console.isEmpty())) {
        result_->setResultNote(
            staleResultMessage(autoTimedOut_ ? StaleResult::TimedOut : StaleResult::Failed), true);
        return;
    }
    // Loaded in one go, the windows deaf for that moment: a result too big for that waits for F5.
    const QString resultFile = common_.appFile(ResultWorkName);
    if (QFileInfo(resultFile).size() > AutoRunObjectLimit) {
        result_->report(autoRunBigResultMessage());
        result_->setResultNote(staleResultMessage(StaleResult::BigResult), true);
        return;
    }
    TextArea* area = result_->editor();
    const int firstLine = area->firstVisibleLine();
    int cursorLine = 0, cursorIndex = 0;
    area->getCursorPosition(&cursorLine, &cursorIndex);
    const LoadOutcome load = result_->document()->loadResult(resultFile, {});
    if (load.failure)
        script_->report(runMessage(load.failure));
    // The result is updated in place: the focus and the place stay where the user was.
    if (area->lines() > 0) {
        if (cursorLine < area->lines())
            area->setCursorPosition(cursorLine,
                                    std::min(cursorIndex, area->lineLength(cursorLine)));
        area->setFirstVisibleLine(std::min(firstLine, area->lines() - 1));
    }
    result_->diffView()->refresh();
    if (autoOver_)
        result_->setResultNote(autoRunHeadMessage(int(AutoRunObjectLimit / (1024 * 1024))), false);
    if (!run.batch.stopped)
        startMatches(selectedTemplate());
}

void RunController::startMatches(const QString& commandTemplate) {
    stopMatches();
    // The matches are the whole object's: a result of part of it has none.
    if (selection_ || !isGrepTemplate(commandTemplate))
        return;
    // grep reads the object work file the run has just written, as the run's own grep did.
    const ToolRun run = grepMatchTool(common_.appDir, commandTemplate, script_->editor()->bytes());
    matchObjectSize_ = object_->editor()->byteLength();
    auto* process = new ToolProcess(this);
    if (!process->start(run)) {
        object_->report(runMessage(process->outcome().failure));
        delete process;
        return;
    }
    matches_ = process;
    connect(process, &ToolProcess::finished, this, &RunController::matchesFinished);
}

void RunController::stopMatches() {
    if (!matches_)
        return;
    // What it finds is of texts that are no more: it ends unseen.
    ToolProcess* process = matches_;
    matches_ = nullptr;
    process->disconnect(this);
    connect(process, &ToolProcess::finished, process, &QObject::deleteLater);
    process->stop();
}

void RunController::matchesFinished() {
    ToolProcess* process = matches_;
    matches_ = nullptr;
    process->deleteLater();
    if (ending_) {
        endIfIdle();
        return;
    }
    const GrepMatches found = grepMatchesRead(process->outcome(), matchObjectSize_);
    MatchView* view = object_->matchView();
    view->clear();
    if (found.run.failure)
        object_->report(runMessage(found.run.failure));
    else if (!found.ok)
        object_->report(grepRejectedMessage(shownConsole(found.console)));
    else
        view->show(found);
}

template <class Run>
std::optional<std::invoke_result_t<Run, const QString&, BatchWaiter&>>
RunController::viewRun(bool (*fits)(const QString&), QString (*unfit)(), Run&& run) {
    if (busy() || ending_)
        return std::nullopt;
    autoTimer_.stop();
    const QString command = selectedTemplate();
    script_->clearReport();
    if (!fits(command)) {
        script_->report(unfit());
        return std::nullopt;
    }
    // A script that never ends is stopped as a run is: the same waiter, with its Stop.
    const std::unique_ptr<BatchWaiter> waiter = waiterFactory_(script_);
    ModalRun running(*waiter);
    modal_ = &running;
    auto out = run(command, running);
    running.finish();
    modal_ = nullptr;
    if (ending_) {
        afterModal();
        return std::nullopt;
    }
    return out;
}

void RunController::runTrace() {
    Failure failure;
    const auto traced = viewRun(
        isSedTemplate, traceNeedsSedMessage, [&](const QString& command, BatchWaiter& waiter) {
            return sedTraceRun(common_.appDir, command, script_->editor()->bytes(),
                               object_->editor()->bytes(), waiter, &failure);
        });
    if (!traced)
        return;
    const SedTraceRun& run = *traced;
    TracePane* pane = script_->tracePane();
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
        pane->showTrace(run.trace, script_->editor()->bytes(), run.cut);
        if (run.cut)
            script_->report(traceCutMessage(static_cast<int>(TraceLineLimit)));
    }
    afterModal();
}

void RunController::runProfile() {
    Failure failure;
    const auto profiled = viewRun(
        isGawkTemplate, profileNeedsGawkMessage, [&](const QString& command, BatchWaiter& waiter) {
            return gawkProfileRun(common_.appDir, command, script_->editor()->bytes(),
                                  object_->editor()->bytes(), waiter, &failure);
        });
    if (!profiled)
        return;
    const GawkProfileRun& run = *profiled;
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
        margin->show(gawkProfileMap(run.entries, script_->editor()->bytes()));
    }
    afterModal();
}

void RunController::endThen(std::function<void()> then) {
    if (ending_)
        return;
    ending_ = true;
    then_ = std::move(then);
    autoTimer_.stop();
    autoLimit_.stop();
    // The batch's whole group ends first; the stop goes on once the run is over.
    if (modal_)
        modal_->stopRun();
    if (autoProcess_)
        autoProcess_->stop();
    if (matches_)
        matches_->stop();
    endIfIdle();
}

void RunController::resume() {
    ending_ = false;
    then_ = nullptr;
}

void RunController::endIfIdle() {
    if (!ending_ || busy() || !then_)
        return;
    const std::function<void()> then = std::move(then_);
    then_ = nullptr;
    then();
}

} // namespace ruvex
