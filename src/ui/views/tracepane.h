#pragma once

#include "run/sedtrace.h"
#include "ui/editor/textarea.h"

#include <QDockWidget>
#include <QPointer>

class QLabel;
class QPushButton;
class QTableWidget;

namespace ruvex {

class TextArea;

// The sed step trace beside the script: one row per command sed ran and one per cycle's end
// (its autoprint), with the input line, the pattern and hold space after it and the output so
// far. Stepping (buttons, F10 and Shift+F10, or the rows) marks
// the command's line in the script and the input line in the object.
class TracePane : public QDockWidget {
    Q_OBJECT
public:
    TracePane(TextArea* script, QWidget* parent);

    void setObjectArea(TextArea* object);
    // cut: the object had more lines than were traced.
    void showTrace(const SedTrace& trace, QByteArrayView script, bool cut);
    void clearTrace();

    int step() const;
    int stepCount() const;
    void setStep(int step);
    void stepForward() { setStep(step() + 1); }
    void stepBack() { setStep(step() - 1); }
    // The lines marked now (from 0), -1 when none.
    int scriptLine() const { return scriptLine_; }
    int objectLine() const { return objectLine_; }
    QString summary() const;

private:
    void mark(TextArea* area, int marker, int line);

    // The windows end in their own order; the marks go with them.
    QPointer<TextArea> script_;
    QPointer<TextArea> object_;
    int scriptMarker_ = -1;
    int objectMarker_ = -1;
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    std::vector<int> programLines_;
    std::vector<SedStep> steps_;
    int scriptLine_ = -1;
    int objectLine_ = -1;
};

} // namespace ruvex
