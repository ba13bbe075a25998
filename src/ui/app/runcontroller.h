#pragma once

#include "core/common.h"
#include "run/batchrun.h"
#include "run/toolrun.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QWidget;

namespace ruvex {

class ObjectWindow;
class ResultWindow;
class ScriptWindow;

// The run in progress, whichever it is, and what follows it:
// - F5 (and Ctrl+Enter): the modal run; its indicator waits in a local event loop, the windows
//   painting but deaf, as the trace and the profile do;
// - 自動実行: a change of the script, the object or the language starts a run after the pause;
//   the batch runs while the windows stay live, told by its process's signals (no local loop),
//   and a change ends it and waits out the pause again;
// - grep matches after a run, in the same way;
// - the stop sequence: the run in progress ends first (endThen).
// Every run writes its work files before an event is processed, so its input is the texts as
// they were when it started.
class RunController : public QObject {
    Q_OBJECT
public:
    using WaiterFactory = std::function<std::unique_ptr<BatchWaiter>(QWidget* parent)>;

    RunController(Common& common, ScriptWindow* script, ObjectWindow* object, ResultWindow* result,
                  WaiterFactory waiterFactory, QObject* parent = nullptr);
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
    // 実行 > ステップ実行: sed --debug over the object's first lines, into the trace pane.
    void runTrace();
    // 実行 > プロファイル: gawk --profile, its counts in the script window's margin.
    void runProfile();
    // 自動実行 switched on or off.
    void setAutoRun(bool on);
    // The languages the user lets auto-run whatever their tool.
    void setAllowedLanguages(const QStringList& languages);
    // The selected language's name and command template; empty without a selection.
    QString selectedLanguage() const;
    QString selectedTemplate() const;
    // The script, the object or the language changed.
    void inputChanged();
    // The stop sequence: ends whatever runs and calls then once nothing does (at once when
    // nothing runs). No run starts after it.
    void endThen(std::function<void()> then);
    // The stop did not end the program after all: runs start again.
    void resume();

    bool busy() const;
    bool autoRunning() const { return autoProcess_ != nullptr; }
    bool autoRunScheduled() const { return autoTimer_.isActive(); }
    // A click on a console line: to the script line of its message.
    void consoleClicked(int line);

private:
    class ModalRun;
    // How often a modal run's result is read while it grows.
    static constexpr int StreamMs = 100;

    // The trace's and the profile's run through the indicator, as F5's: nothing when the
    // language does not fit (unfit's words told) or the program is ending.
    template <class Run>
    std::optional<std::invoke_result_t<Run, const QString&, BatchWaiter&>>
    viewRun(bool (*fits)(const QString&), QString (*unfit)(), Run&& run);
    bool autoRunOn() const;
    void autoStart();
    void autoFinished();
    // The outcome of a main run in the windows; autoRun: in place, without the focus.
    void showOutcome(const ToolOutcome& run, QByteArrayView script, bool autoRun);
    void showDiagnostics(const ToolOutcome& run, QByteArrayView script);
    // A tool's console as the panel tells it: the user's files named, not the work files.
    QByteArray shownConsole(const QByteArray& console) const;
    void startMatches(const QString& commandTemplate);
    void stopMatches();
    void matchesFinished();
    // After a modal run: the stop sequence goes on, or a pending auto-run starts.
    void afterModal();
    void endIfIdle();

    Common& common_;
    ScriptWindow* script_;
    ObjectWindow* object_;
    ResultWindow* result_;
    WaiterFactory waiterFactory_;

    QStringList allowed_;
    // The selection the shown result was made from: where it started in the object, its bytes.
    struct RanOver {
        qsizetype start = 0;
        QByteArray bytes;
    };
    std::optional<RanOver> selection_;
    ModalRun* modal_ = nullptr; // F5, the trace or the profile, while its local loop waits
    ToolProcess* autoProcess_ = nullptr;
    QByteArray autoScript_;  // the script the auto-run started with
    bool autoStale_ = false; // a change came during the auto-run: its outcome is not shown
    bool autoTimedOut_ = false;
    bool autoPending_ = false;  // the pause ended while a modal run waited
    bool modalPending_ = false; // F5 during an auto-run
    // The beginning an auto-run took of an object too big for it; none: the whole object.
    std::optional<RanOver> autoOver_;
    QTimer autoTimer_;
    QTimer autoLimit_;
    ToolProcess* matches_ = nullptr;
    qsizetype matchObjectSize_ = 0;
    int consoleMarks_ = -1; // the console's line offset when the marks come from it
    bool ending_ = false;
    std::function<void()> then_;
};

} // namespace ruvex
