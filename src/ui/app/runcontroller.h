#pragma once

#include "core/common.h"
#include "core/textfile.h"
#include "run/batchrun.h"
#include "run/runscheduler.h"
#include "run/toolrun.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ruvex {

class ObjectWindow;
class ResultWindow;
class ScriptWindow;

// Shows in the windows what the run scheduler decides and reports: the scheduler knows which
// run goes when (F5, 自動実行, the views' runs, grep's matches, Stop, the stop sequence) and reads
// the windows only through a RunSource; this presenter turns its outcomes into the windows'
// texts, marks and words, and nothing else.
class RunController : public QObject {
    Q_OBJECT
public:
    using WaiterFactory = std::function<std::unique_ptr<BatchWaiter>(QWidget* parent)>;

    RunController(const Common& common, ScriptWindow* script, ObjectWindow* object,
                  ResultWindow* result, WaiterFactory waiterFactory, QObject* parent = nullptr);
    ~RunController() override;

    // Run > Start: F5 wins over an auto-run, whose group ends first. With selection, the run
    // (選択範囲で実行) goes over the object's selection only: nothing runs without one (told).
    void runModal(bool selection = false);
    // 結果をオブジェクトへ: the result window's text replaces what the shown result was made
    // from, the whole object or the selection it ran over, as one edit that Undo takes back.
    // Refused (told) for a partial result, or a selection whose bytes have changed since.
    void resultToObject();
    // The object's bytes the shown result was made from: the selection a selection run took,
    // else the whole object.
    QByteArrayView resultSource() const;
    // 出力を見る: the chain's step's own output in the result window (its input beside it in
    // 差分).
    void runStepOutput(int step);
    // 実行 > ステップ実行: sed --debug over the object's first lines, into the trace pane.
    void runTrace();
    // 実行 > プロファイル: gawk --profile, its counts in the script window's margin.
    void runProfile();
    // 自動実行 switched on or off.
    void setAutoRun(bool on);
    // The languages the user lets auto-run whatever their tool.
    void setAllowedLanguages(const QStringList& languages);
    // The option words of each language (the script window's switches), by name.
    void setLanguageOptions(const QMap<QString, QStringList>& options);
    // The selected language's name and command template; empty without a selection.
    QString selectedLanguage() const;
    QString selectedTemplate() const;
    // The template an auto-run of the script would run (autoRunPlan's: sandboxed, or the
    // language allowed); empty while the guard holds the script for F5.
    QString autoRunTemplate() const;
    // Each step's template of the chain, as F5 runs it or (autoRun) as an auto-run may; none,
    // and why in refusal, when a step cannot run. Nothing is told.
    std::optional<QStringList> chainTemplates(const Chain& chain, bool autoRun,
                                              RunRefused* refusal) const;
    // The script, the object or the language changed.
    void inputChanged();
    // The stop sequence: ends whatever runs and calls then once nothing does (at once when
    // nothing runs). No run starts after it.
    void endThen(std::function<void()> then);
    // The stop did not end the program after all: runs start again.
    void resume();

    bool busy() const;
    bool autoRunning() const;
    bool autoRunScheduled() const;
    RunScheduler& scheduler() { return *scheduler_; }
    // A click on a console line: to the script line of its message.
    void consoleClicked(int line);

private:
    class WindowSource;

    void showMain(const MainRunReport& report);
    void showRefused(const RunRefused& refusal);
    // One path for every view's value; each value in its own view.
    void showView(ViewKind kind, const ViewValue& value);
    void show(const SedTraceRun& run);
    void show(const GawkProfileRun& run);
    void show(const GrepMatches& found);
    // The outcome of a main run in the windows; autoRun: in place, without the focus.
    // step: the chain's step whose script the console's messages are about (-1: the script).
    void showOutcome(const ToolOutcome& run, QByteArrayView script, bool autoRun, int step = -1);
    // A chain's failing step in its tab and the status bar.
    void showSteps(const MainRunReport& report);
    void showDiagnostics(const ToolOutcome& run, QByteArrayView script);
    // A tool's console as the panel tells it: the user's files named, not the work files.
    QByteArray shownConsole(const QByteArray& console) const;
    void loadAutoResult(const MainRunReport& report);

    const Common& common_;
    ScriptWindow* script_;
    ObjectWindow* object_;
    ResultWindow* result_;
    WaiterFactory waiterFactory_;
    QStringList allowed_;
    QMap<QString, QStringList> options_;
    std::unique_ptr<WindowSource> source_;
    std::unique_ptr<RunScheduler> scheduler_;
    // The selection the shown result was made from.
    std::optional<RunSelection> selection_;
    // The input of the step whose own output the result window shows (出力を見る).
    std::optional<QByteArray> stepInput_;
    // The result file as it was before a modal run, so that only its new bytes are streamed.
    FileStamp streamFrom_;
    int consoleMarks_ = -1; // the console's line offset when the marks come from it
};

} // namespace ruvex
