#pragma once

#include "run/scriptrun.h"
#include "ui/windows/textwindow.h"

#include <optional>

class QDockWidget;
class QLabel;
class QToolButton;

namespace ruvex {

class DiffView;

// The result window "resultWindow": the output of the last run. Beside the result text it shows the
// run's exit status in its status bar and keeps what the batch printed outside its
// redirection in a console pane, hidden until asked for (F8 in any window or the status bar's
// button) or until a run fails with something to say. The pane opens at its end.
class ResultWindow : public TextWindow {
    Q_OBJECT
public:
    ResultWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                 QWidget* parent = nullptr);

    // Shows a run's exit status and console output when the batch was started, the work files
    // named by the script's and the object's files; the result itself comes with loadFile.
    void showRun(const RunOutcome& run, const QString& scriptPath = {},
                 const QString& objectPath = {});

    QString runStatus() const;
    QString consoleText() const;
    bool consoleShown() const;
    QAction* consoleToggle() const;
    // F8 in another window opens and closes this window's console as well.
    void addConsoleKey(QWidget* window);
    // The "差分" toggle's view of the object-to-result differences.
    DiffView* diffView() const { return diffView_; }

    // A note in the status bar on what the shown result is: stale (the text dimmed, as an
    // editor marks a preview that is out of date), when it is not the current script's output
    // over the current object; else what it was made from (a note without dimming). Empty: the
    // result is the current one.
    void setResultNote(const QString& note, bool stale);
    QString resultNote() const;
    bool resultStale() const { return stale_; }
    // The text is a run's result (a run showed it, and no Open or New came since).
    bool showsRunResult() const { return runResult_; }
    // The exit status of the run shown last; none after a stopped run or before any.
    std::optional<int> runExitStatus() const { return exitStatus_; }

signals:
    // A click on a line of the console pane (0-based).
    void consoleLineClicked(int line);

protected:
    void browse() override { saveFileAs(); }
    // The result has no file to open: a typed path is where it is saved, at once.
    void pathEntered(const QString& name) override { saveAs(name); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The console's last lines are the ones that tell why a run failed.
    void consoleToEnd();

    void dimText(bool dimmed);

    QLabel* runStatus_ = nullptr;
    QLabel* resultNote_ = nullptr;
    bool stale_ = false;
    bool runResult_ = false;
    std::optional<int> exitStatus_;
    DiffView* diffView_ = nullptr;
    QDockWidget* console_ = nullptr;
    TextArea* consoleText_ = nullptr;
    QToolButton* consoleButton_ = nullptr;
    bool consoleSized_ = false;
};

} // namespace ruvex
