#pragma once

#include "ui/editor/indicators.h"

#include "run/diagnostics.h"

#include <QObject>
#include <QVector>

namespace ruvex {

class TextArea;
class TextAreaComponent;

// The tools' messages shown on the script: a marker in the margin and a wavy underline on each
// line they name, errors and warnings told apart. The marks move with the text as it is edited.
class ScriptMarks : public QObject {
    Q_OBJECT
public:
    static constexpr int ErrorMarker = 20;
    static constexpr int WarningMarker = 21;
    static constexpr int ErrorIndicator = Indicators::Error;
    static constexpr int WarningIndicator = Indicators::Warning;

    explicit ScriptMarks(TextArea* area);

    void set(const QVector<Diagnostic>& diagnostics);
    void clear();
    const QVector<Diagnostic>& diagnostics() const { return diagnostics_; }
    // Lines (0-based, as they are now) that carry a marker.
    QVector<int> markedLines() const;

    // F4 and Shift+F4: the next or previous marked line after the cursor's, round the end.
    // False when no line is marked.
    bool next();
    bool previous();
    // The cursor to the diagnostic's line, at its column where it gives one.
    void goTo(int index);
    // The message of the first mark on the line (0-based, as the text is now); empty for none.
    QString messageAt(int line) const;

signals:
    // The caret has come to a marked line (or left the marks): that mark's message, or empty.
    void caretMessage(const QString& message);
    // The marks were set or cleared: how many errors and warnings they show.
    void countsChanged(int errors, int warnings);

private:
    void caretMoved();
    // The mouse rests over a marked line (or its marker): the message in a tooltip.
    void dwell(int position, int x, int y);

    void goToLine(int line);

    TextArea* area_;
    TextAreaComponent* component_;
    QVector<Diagnostic> diagnostics_;
    QVector<int> handles_; // marker handles, one per diagnostic
    QString caretTold_;
};

} // namespace ruvex
