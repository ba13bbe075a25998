#pragma once

#include "run/autorunguard.h"
#include "run/batchrun.h"
#include "run/chain.h"
#include "run/scriptview.h"
#include "run/stagecache.h"
#include "run/toolrun.h"
#include "run/toolswitches.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace ruvex {

// 自動実行: a run starts this long after the last change of the script, object or language.
inline constexpr int AutoRunDelayMs = 300;
// An object bigger than this is auto-run over its beginning; a result bigger than this waits for
// F5.
inline constexpr qsizetype AutoRunObjectLimit = 10 * 1024 * 1024;
// A batch that runs longer than this has its whole process group ended.
inline constexpr int AutoRunTimeLimitMs = 5000;

// Each process of an auto-run's batch, and of the grep match run after it: the address space
// of a bounded run, no file over the result's limit, the time limit's CPU time.
inline RunLimits autoRunLimits() {
    return {boundedRunMemory(), AutoRunObjectLimit, AutoRunTimeLimitMs / 1000};
}

// The selected language, as a run needs it: its template and its own option words (the
// script window's switches), which every run puts in through switchedTemplate.
struct RunLanguage {
    QString name;
    QString commandTemplate;
    QStringList options{};
    QString runTemplate() const { return switchedTemplate(commandTemplate, options); }
};

// Part of the object a run goes over: where it starts, its bytes.
struct RunSelection {
    qsizetype start = 0;
    QByteArray bytes;
};

// What a run reads when it starts: values, never windows. The texts are read at once into the
// work files, so a run's input is the texts as they were when it started.
class RunSource {
public:
    virtual ~RunSource() = default;
    virtual QByteArrayView script() const = 0;
    virtual QByteArrayView object() const = 0;
    // Empty without a selected language.
    virtual std::optional<RunLanguage> language() const = 0;
    virtual bool autoRunOn() const = 0;
    // The user lets this language auto-run whatever its tool.
    virtual bool languageAllowed(const QString& name) const = 0;
    // The object's selection; empty when nothing is selected.
    virtual std::optional<RunSelection> selection() const = 0;
    // The script window's chain, in step order: by default the one step of script() in
    // language(). A step's language is its name in the language table.
    virtual Chain chain() const;
    // A step's language by its name; by default only the selected one is known.
    virtual std::optional<RunLanguage> languageNamed(const QString& name) const;
    // The step the window shows (from 0): the trace and the profile run on it.
    virtual int currentStep() const { return 0; }
};

// Which run holds the batch, and what waits for it. One value, so that every decision is read
// off it and a test can say what it expects.
struct RunState {
    enum class Main { Idle, Modal, Auto, View };
    Main main = Main::Idle;
    bool pause = false;        // a change started the pause before an auto-run
    bool matches = false;      // grep's match run goes on beside
    bool modalPending = false; // F5 came during an auto-run: it follows the auto-run's end
    bool autoPending = false;  // the pause ended during a modal run
    bool ending = false;       // the stop sequence: no run starts
    bool operator==(const RunState&) const = default;
};

// A main run's outcome (F5, 選択範囲で実行 or an auto-run).
struct MainRunReport {
    ToolOutcome run;
    QByteArray script; // the script it ran
    bool autoRun = false;
    bool timedOut = false;            // an auto-run past its time limit
    std::optional<RunSelection> over; // the selection it ran over
    // A modal run's wait while the report is handled, to load the rest of its result with its
    // Stop live: false once the user stops or the program ends. Empty for an auto-run.
    std::function<bool()> keepGoing;
    // A chain's: how many steps it has, and the step (from 0) whose own run this outcome is
    // (an auto-run goes step by step, and ends at the last or at the one that failed); -1 for
    // the whole chain as one pipeline (F5).
    int steps = 1;
    int step = -1;
    // The step that failed, its status and its messages.
    ChainOutcome chain;
    // An auto-run of a chain: the first step it ran again (those before kept their outputs), and
    // the step from which the memory bound dropped the outputs (-1: none).
    int ranFrom = 0;
    int droppedFrom = -1;
    // 出力を見る: the step whose output the result is, and that step's input (the object or the
    // output before it).
    std::optional<int> outputOf;
    QByteArray stepInput;
};

// Why a run asked for did not start.
enum class RunRefusal {
    NoSelection, // 選択範囲で実行 without a selection
    AutoHeld,    // the guard keeps the script from auto-running (guard says why)
    ViewUnfit,   // the view does not fit the language's tool (view says which)
    NoLanguage,  // a step of the chain has no language (step says which)
};

struct RunRefused {
    RunRefusal why = RunRefusal::NoSelection;
    AutoRunGuard guard = AutoRunGuard::NotAllowed;
    QString language;
    QString held; // ToolOption: the first line's word that holds the run
    ViewKind view = ViewKind::Matches;
    bool heldOption = false; // held is one of the language's options
    int step = -1;           // the chain's step it is about (from 0); -1: the script as a whole
};

// Decides which run goes when: the modal run (F5), auto-run after a pause in typing, the views'
// runs (trace, profile), grep's match run after a main run, Stop and the stop sequence. It
// reads its inputs from a RunSource and tells outcomes as values; it knows no window.
class RunScheduler : public QObject {
    Q_OBJECT
public:
    using WaiterFactory = std::function<std::unique_ptr<BatchWaiter>()>;

    RunScheduler(QString appDir, const RunSource& source, WaiterFactory waiterFactory,
                 QObject* parent = nullptr);
    ~RunScheduler() override;

    RunState state() const;
    bool busy() const;

    // F5 wins over an auto-run, whose group ends first; with selection, over the object's
    // selection only.
    void runModal(bool selection = false);
    // A view's run over the script (実行 > ステップ実行, プロファイル): modal as F5, when
    // nothing else runs. grep's matches come after a main run by themselves.
    void runView(ViewKind kind);
    // 出力を見る: the chain's steps up to this one (from 0), modal as F5, those whose output an
    // auto-run kept aside; the report carries that step's output and input.
    void runStepOutput(int step);
    // The script, the object or the language changed: runs of the old texts end unseen.
    void inputChanged();
    // 自動実行 switched on or off.
    void autoRunSwitched();
    // The stop sequence: ends whatever runs and calls then once nothing does (at once when
    // nothing runs). No run starts after it.
    void endThen(std::function<void()> then);
    // The stop did not end the program after all: runs start again.
    void resume();

    // For tests: the pause before an auto-run and its time limit.
    void setTimes(int pauseMs, int limitMs);
    // The chain's steps as runs take them: each one's template, as F5 runs it or (auto) as an
    // auto-run may; none, and why in refusal, when a step has no language or auto-run holds it.
    // Nothing is told: the test cases run the chain by it too.
    std::optional<QList<StageCommand>> chainCommands(const Chain& chain, bool autoRun,
                                                     RunRefused* refusal) const;

    // The steps' outputs an auto-run keeps (for tests and benchmarks).
    const StageCache& stages() const { return stages_; }
    void setStageBound(qsizetype bytes) { stages_ = StageCache(bytes); }

signals:
    // A modal run is about to start: its input is taken now. An auto-run the same.
    void modalStarting();
    void autoStarting();
    // While a modal run waits, now and then: the waiter hears of the result's growth.
    void modalStreaming(BatchWaiter& waiter);
    void mainRunDone(const MainRunReport& report);
    void refused(const RunRefused& refusal);
    // A view's value: a view run's, or grep's matches over the object the main run read.
    void viewDone(ViewKind kind, const ViewValue& value);
    void stateChanged(const RunState& state);
    // A step of a chain starts its own run (an auto-run's or 出力を見る's, step by step).
    void stageStarting(int step);

private:
    class ModalRun;
    static constexpr int StreamMs = 10;

    QString commandTemplate() const;
    void autoStart();
    void autoFinished();
    // limits: those of the run it follows (none after F5).
    void startMatches(const QString& commandTemplate, const RunLimits& limits = {});
    void stopMatches();
    void matchesFinished();
    // A run the user waits on, as the state tells it: from its start to the end of its wait.
    void modalBegin(ModalRun& run, RunState::Main kind, const RunState& before);
    void modalEnd(ModalRun& run);
    void afterModal();
    // The chain's steps as runs take them: each one's template (the auto-run's plan when auto),
    // none when a step has no language or auto-run holds it (told).
    enum class Templates {
        Plain, // as the language table has them (F5)
        Auto,  // the auto-run's plan: a step it holds holds the chain (told)
        Kept,  // the plan's where it runs, so that the auto-run's kept outputs serve
    };
    // Told when refused.
    std::optional<QList<StageCommand>> stageCommands(const Chain& chain, Templates which);
    std::optional<QList<StageCommand>> stagePlan(const Chain& chain, Templates which,
                                                 RunRefused* refusal) const;
    void autoStartChain(const Chain& chain);
    void autoStage(int step);
    void autoChainFinished(ToolProcess* process);
    // The steps before `count` one after another with a wait, from the kept outputs on; output
    // is then the last one's (the object for none). False, with the failing step's outcome in
    // report, when one did not end with 0 or was stopped.
    bool stagesRun(const QList<StageCommand>& commands, QByteArrayView object, int count,
                   BatchWaiter& waiter, QByteArray* output, MainRunReport& report);
    void endIfIdle();
    void changed(const RunState& before);

    QString appDir_;
    const RunSource& source_;
    WaiterFactory waiterFactory_;
    ModalRun* modal_ = nullptr;
    RunState::Main modalKind_ = RunState::Main::Idle;
    ToolProcess* autoProcess_ = nullptr;
    QByteArray autoScript_;
    bool autoStale_ = false; // a change came during the auto-run: its outcome is not told
    bool autoTimedOut_ = false;
    bool autoPending_ = false;
    bool modalPending_ = false;
    bool modalPendingSelection_ = false;
    // The beginning an auto-run took of an object too big for it; none: the whole object.
    std::optional<RunSelection> autoOver_;
    QTimer autoTimer_;
    QTimer autoLimit_;
    // An auto-run of a chain under way: its steps, the step that runs, the output it carries on.
    QList<StageCommand> autoCommands_;
    int autoStep_ = -1;
    int autoFrom_ = 0;
    QByteArray autoCarry_;
    std::optional<int> pendingOutput_; // 出力を見る came during an auto-run
    StageCache stages_;
    ToolProcess* matches_ = nullptr;
    ViewJob matchJob_;
    bool ending_ = false;
    std::function<void()> then_;
};

} // namespace ruvex
