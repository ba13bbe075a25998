/*
 * Puts diagnostics on the text as margin markers and underlines, and finds them again after edits.
 * Entries of diagnostics_ and handles_ with the same index belong together: set fills both, clear
 * empties both, and a mark's present line is asked of the component by its handle. Those are
 * buffer lines, which differ from the text's lines once a long line is shown in pieces, so set
 * converts through area_. Caret moves and mouse rests look up their text with messageAt, while
 * next and previous search the markers and leave the jump to goToLine.
 */
#include "ui/editor/scriptmarks.h"

#include "ui/editor/textarea.h"
#include "ui/editor/textareacomponent.h"

#include <QToolTip>

namespace ruvex {
namespace {

constexpr int MarkMargin = 1;
// Marker numbers are bit positions in Scintilla's masks. The same mask selects what the margin
// draws and what the searches below find.
constexpr unsigned MarkMask = (1u << ScriptMarks::ErrorMarker) | (1u << ScriptMarks::WarningMarker);

} // namespace

ScriptMarks::ScriptMarks(TextArea* area)
    : QObject(area), area_(area), component_(componentOf(*area)) {
    component_->markerDefine(QsciScintilla::Circle, ErrorMarker);
    component_->setMarkerBackgroundColor(QColor(220, 30, 30), ErrorMarker);
    component_->setMarkerForegroundColor(QColor(140, 0, 0), ErrorMarker);
    component_->markerDefine(QsciScintilla::RightTriangle, WarningMarker);
    component_->setMarkerBackgroundColor(QColor(240, 170, 0), WarningMarker);
    component_->setMarkerForegroundColor(QColor(150, 100, 0), WarningMarker);
    component_->indicatorDefine(QsciScintilla::SquiggleIndicator, ErrorIndicator);
    component_->setIndicatorForegroundColor(QColor(220, 30, 30), ErrorIndicator);
    component_->indicatorDefine(QsciScintilla::SquiggleLowIndicator, WarningIndicator);
    component_->setIndicatorForegroundColor(QColor(230, 150, 0), WarningIndicator);
    component_->setMarginType(MarkMargin, QsciScintilla::SymbolMargin);
    component_->setMarginMarkerMask(MarkMargin, static_cast<int>(MarkMask));
    // Hidden until set has something to mark.
    component_->setMarginWidth(MarkMargin, 0);
    connect(component_, &QsciScintilla::cursorPositionChanged, this, &ScriptMarks::caretMoved);
    component_->SendScintilla(QsciScintilla::SCI_SETMOUSEDWELLTIME, 400L);
    // Told before the views that add to the tooltip hear the same rest.
    connect(area_, &TextArea::rested, this, [this](qsizetype position, QPoint at) {
        dwell(position < 0 ? -1 : int(area_->shownPosition(position)), at.x(), at.y());
    });
    connect(area_, &TextArea::restEnded, this, [] { QToolTip::hideText(); });
}

// Where several diagnostics share a line, the earliest in the list wins. A handle whose marker is
// gone gives line -1 and so matches no real line.
QString ScriptMarks::messageAt(int line) const {
    for (int i = 0; i < diagnostics_.size(); ++i)
        if (component_->markerLine(handles_[i]) == line)
            return diagnostics_[i].message;
    return QString();
}

void ScriptMarks::caretMoved() {
    if (diagnostics_.isEmpty())
        return;
    int line = 0, index = 0;
    component_->getCursorPosition(&line, &index);
    const QString message = messageAt(line);
    // Moving within a line, or between lines with the same message, emits nothing; leaving the
    // marks emits an empty message once.
    if (message == caretTold_)
        return;
    caretTold_ = message;
    emit caretMessage(message);
}

void ScriptMarks::dwell(int position, int x, int y) {
    if (diagnostics_.isEmpty())
        return;
    // Over the margin there is no position: the line is the one at the mouse's height.
    if (position < 0)
        position = static_cast<int>(component_->SendScintilla(
            QsciScintilla::SCI_POSITIONFROMPOINT,
            static_cast<unsigned long>(component_->marginWidth(0) + component_->marginWidth(1) + 1),
            static_cast<long>(y)));
    const int line = static_cast<int>(component_->SendScintilla(
        QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    const QString message = messageAt(line);
    if (!message.isEmpty())
        QToolTip::showText(area_->viewport()->mapToGlobal(QPoint(x, y)), message, area_);
}

void ScriptMarks::clear() {
    component_->markerDeleteAll(ErrorMarker);
    component_->markerDeleteAll(WarningMarker);
    for (const int indicator : {ErrorIndicator, WarningIndicator})
        area_->clearIndicator(indicator);
    // The margin stays once shown: the text does not shift sideways as the user types.
    diagnostics_.clear();
    // Emptied along with diagnostics_, or the indexes would no longer pair up.
    handles_.clear();
    // Forgotten so that the same message can be told again after a new set.
    caretTold_.clear();
    emit countsChanged(0, 0);
}

void ScriptMarks::set(const QVector<Diagnostic>& diagnostics) {
    // Listeners therefore hear countsChanged(0, 0) before the new counts.
    clear();
    const long lines = area_->lineCount();
    for (const Diagnostic& d : diagnostics) {
        // Diagnostics count lines from 1, the area from 0. One that is skipped here is not stored
        // either, so goTo's index counts the kept ones only.
        const int line = d.line - 1;
        if (line < 0 || line >= lines)
            continue; // a message about a line the text no longer has
        const bool warning = d.severity == Diagnostic::Severity::Warning;
        // A line shown in pieces is marked on its first.
        const int shown = int(area_->shownLine(line));
        handles_ << component_->markerAdd(shown, warning ? WarningMarker : ErrorMarker);
        diagnostics_ << d;

        // The underline: from the column to the end of its word, else the line's text.
        const long start = component_->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, shown);
        const long end = component_->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION,
                                                   area_->lastShownLine(line));
        long from = start, to = end;
        if (d.column >= 0) {
            // The column is added in text positions and the sum converted back, so that breaks
            // within the line are counted: with one break before it, column 20000 of the first
            // line lies at buffer position 20001.
            from = std::min<long>(area_->shownPosition(area_->textPosition(start) + d.column), end);
            to = component_->SendScintilla(QsciScintilla::SCI_WORDENDPOSITION, from, true);
            // No word starts here, as at a bracket or a space: one byte is underlined.
            if (to <= from)
                to = from + 1;
            // For a line at 10 to 13 and column 7, from is cut to 13 and to becomes 14; the
            // underline moves back to 12 to 13.
            if (from >= end && end > start) { // the tool points past the line's last character
                from = end - 1;
                to = end;
            }
        }
        // An empty line without a column has nothing to underline and keeps just its marker.
        if (to > from) {
            // The fill applies to whichever indicator is current, so this has to come first.
            component_->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT,
                                      warning ? WarningIndicator : ErrorIndicator);
            component_->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, from, to - from);
        }
    }
    if (!diagnostics_.isEmpty())
        component_->setMarginWidth(MarkMargin, 14);
    int warnings = 0;
    for (const Diagnostic& d : std::as_const(diagnostics_))
        warnings += d.severity == Diagnostic::Severity::Warning;
    // Whatever is not a warning counts as an error: 5 diagnostics with 2 warnings give (3, 2).
    emit countsChanged(static_cast<int>(diagnostics_.size()) - warnings, warnings);
}

QVector<int> ScriptMarks::markedLines() const {
    QVector<int> lines;
    // The search includes the line it starts at, hence line + 1 to move on. A line with both
    // markers is listed once.
    for (int line = component_->markerFindNext(0, static_cast<int>(MarkMask)); line >= 0;
         line = component_->markerFindNext(line + 1, static_cast<int>(MarkMask)))
        lines << line;
    return lines;
}

bool ScriptMarks::next() {
    int line = 0, index = 0;
    component_->getCursorPosition(&line, &index);
    int found = component_->markerFindNext(line + 1, static_cast<int>(MarkMask));
    // Starting over at 0 takes in the caret's own line, so a lone mark is found again. With marks
    // on 3 and 8 and the caret on 8, the result is 3.
    if (found < 0)
        found = component_->markerFindNext(0, static_cast<int>(MarkMask));
    if (found < 0)
        return false;
    goToLine(found);
    return true;
}

bool ScriptMarks::previous() {
    int line = 0, index = 0;
    component_->getCursorPosition(&line, &index);
    int found =
        line > 0 ? component_->markerFindPrevious(line - 1, static_cast<int>(MarkMask)) : -1;
    if (found < 0)
        found = component_->markerFindPrevious(component_->lines() - 1, static_cast<int>(MarkMask));
    if (found < 0)
        return false;
    goToLine(found);
    return true;
}

void ScriptMarks::goTo(int index) {
    if (index < 0 || index >= diagnostics_.size())
        return;
    // Edits may have moved the mark, so its line comes from the handle and not from the
    // diagnostic; it is negative once the marker no longer exists.
    const int line = component_->markerLine(handles_[index]);
    if (line < 0)
        return;
    const long start = component_->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    const long end = component_->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
    const int column = diagnostics_[index].column;
    const long position = column >= 0 ? std::min(start + column, end) : start;
    component_->SendScintilla(QsciScintilla::SCI_GOTOPOS, position);
    component_->ensureLineVisible(line);
    area_->setFocus();
}

// Prefers the first diagnostic on the line, for its column; a line that no handle points to gets
// the caret at its start.
void ScriptMarks::goToLine(int line) {
    for (int i = 0; i < handles_.size(); ++i) {
        if (component_->markerLine(handles_[i]) == line) {
            goTo(i);
            return;
        }
    }
    component_->setCursorPosition(line, 0);
    component_->ensureLineVisible(line);
}

} // namespace ruvex
