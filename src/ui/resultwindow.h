#pragma once

#include "run/scriptrun.h"
#include "ui/textwindow.h"

class QDockWidget;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace ruvex {

// The result window "resultWindow": the output of the last run. Beside the result text it shows the
// run's exit status in its status bar and keeps what the batch printed outside its
// redirection in a console pane, hidden until asked for (F8 or the status bar's button) or
// until a run fails with something to say.
class ResultWindow : public TextWindow {
    Q_OBJECT
public:
    ResultWindow(Common& common, std::unique_ptr<DialogObject> dialog, QWidget* parent = nullptr);

    // Shows a run: the result text in the editor when one was read; the exit status and the console
    // output when the batch was started.
    void showRun(const RunOutcome& run);

    QString runStatus() const;
    QString consoleText() const;
    bool consoleShown() const;
    QAction* consoleToggle() const;

protected:
    void browse() override { saveFileAs(); }

private:
    QLabel* runStatus_ = nullptr;
    QDockWidget* console_ = nullptr;
    QPlainTextEdit* consoleText_ = nullptr;
    QToolButton* consoleButton_ = nullptr;
    bool consoleSized_ = false;
};

} // namespace ruvex
