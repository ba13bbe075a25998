#pragma once

#include "ui/editor/shownbreaks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <utility>

class QLabel;
class QScrollBar;

namespace ruvex {

// Up to this size a text is wrapped at the window's width; laying out a bigger one costs seconds
// of work in the background, so it is shown unwrapped unless the user asks.
inline constexpr qsizetype WrapLimit = 2 * 1024 * 1024;
// A line longer than this is costly to lay out when wrapped, whatever the text's size.
inline constexpr qsizetype WrapLineLimit = 256 * 1024;

class ScriptLexer;
class TextAreaComponent;

// A line end: LF, CR LF or a lone CR.
enum class EolMode { Unix, Windows, Mac };
// The line end a text's typed line breaks take: that of its first line end, LF when it has none.
EolMode eolModeOf(QByteArrayView bytes);
// Whether a text of these bytes is wrapped when it is shown.
bool wrapsByDefault(QByteArrayView bytes);
// Characters of the text (UTF-8; an invalid byte counts one) with each line break (LF, CR LF or
// a lone CR) counting two: the measure of Select All.
qsizetype countedLength(QByteArrayView bytes);

// Characters of UTF-8 bytes: every byte that is not a continuation byte.
qsizetype characterCount(QByteArrayView bytes);

// The text area of every window: the user's bytes exactly as they are (invalid UTF-8 and NUL
// included, each line keeping its own line end), wrapped at the window's width when small.
// A line longer than ShownLineLimit is shown in pieces: the breaks between them are the view's,
// never the text's. Positions and lines given and taken by the members below are the text's.
// The editing component is the area's own child, filling it and holding its focus (the area's
// focus proxy): keys and input go to it, a key sent to the area itself too. The component's
// own positions (the buffer's, breaks counted) are the editor's business (textareacomponent.h).
class TextArea : public QWidget {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);
    ~TextArea() override;

    // What a load does with the undo history.
    enum class LoadHistory {
        Fresh,    // starts afresh: nothing to undo (and no copy of a big text kept for it)
        Undoable, // one more step: Undo brings back the text the load replaced
    };

    // Replaces the text; undo history starts afresh and the wrap rule decides again.
    void setBytes(QByteArrayView bytes);
    // The same, in pieces: begin, append each piece, end. Between pieces the area can paint.
    // The loaded text is the saved one (the save point).
    // An undoable load with a step token puts the token into the undo history first (a
    // container action), so that Undo and Redo of the step tell the document.
    void beginLoad(qsizetype expectedSize = 0, LoadHistory history = LoadHistory::Fresh,
                   int stepToken = 0);
    void appendPiece(QByteArrayView piece);
    // Within a load: what the pieces brought so far goes again.
    void clearPieces();
    void endLoad();
    // Replaces the text as one edit: Undo brings back the old text. The save point stays where
    // it was, unless the new text is the saved one.
    void replaceText(QByteArrayView bytes, bool saved = false, int stepToken = 0);
    // Replaces the bytes [start, end) as one edit that Undo takes back, as typing would.
    void replaceRange(qsizetype start, qsizetype end, QByteArrayView bytes);
    bool isLoading() const { return loading_; }
    // Shows the other area's buffer here and this one's there: each text keeps its own undo
    // history, save point and breaks of the view (the script window's steps).
    void swapBuffer(TextArea& other);

    // Whether the text differs from the saved one: edited since the save point, or marked
    // unsaved (a run's result, never saved to any file).
    bool differs() const;
    // Edited since the save point, as the component tells it; the buffer's, not the widget's:
    // it goes with the buffer when another one is shown here (the component's own flag stays).
    bool editedSinceSave() const;
    // The text as it is now is the saved one.
    void markSaved();
    // The text differs until the next save or load, whatever Undo does.
    void markUnsaved() { setUnsaved(true); }
    void setUnsaved(bool unsaved);

    // The text, valid until it next changes: the editor's own buffer, unless long lines are
    // shown in pieces.
    QByteArrayView bytes() const;
    qsizetype byteLength() const;
    // The buffer as the component holds it, the view's breaks included.
    QByteArrayView shownBytes() const;
    const ShownBreaks& shownBreaks() const { return breaks_; }
    // Between the text's positions and the buffer's; a text position where a break stands is
    // the buffer's after it.
    qsizetype shownPosition(qsizetype position) const { return breaks_.shownPosition(position); }
    qsizetype textPosition(qsizetype shown) const { return breaks_.realPosition(shown); }
    // Lines of the text, and the buffer's line where a line of the text (from 0) starts.
    long lineCount() const;
    long shownLine(long line) const;
    // The buffer's last line of a line of the text, and the text's line a buffer line shows.
    long lastShownLine(long line) const;
    long textLine(long shown) const;
    // Where a line of the text starts in it; the text's length past its last line.
    qsizetype lineStart(long line) const;

    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    Span selectedSpan() const;
    QByteArray selectedBytes() const;
    // Selects [start, end) of the text, the caret at end, scrolled into view.
    void select(qsizetype start, qsizetype end);
    // The current indicator over [start, start + length) of the text; off the whole buffer.
    void fillIndicator(qsizetype start, qsizetype length);
    void clearIndicator();

    // Marks of the views and commands, by the text's lines and positions: a line shown in
    // pieces takes a marker or a margin text on its first piece and an annotation under its
    // last; a span never covers a break of the view.
    // The indicator (a number from indicators.h or indicatorDefine) over [start, start + length).
    void fillIndicator(int indicator, qsizetype start, qsizetype length);
    // The indicator off the whole text.
    void clearIndicator(int indicator);
    // The indicator's value at a text position, 0 where it is off.
    int indicatorValueAt(int indicator, qsizetype position) const;
    // Returns the marker's handle, as markerAdd does.
    int markLine(long line, int marker);
    // The looks of the indicators the views and commands define.
    enum class IndicatorLook { FullBox, StraightBox, Box };
    // Defines the indicator of that number (indicators.h); returns it.
    int defineIndicator(IndicatorLook look, int number);
    // A new marker that tints its lines' background (the colour by setMarkerBackgroundColor);
    // its number, as the component hands them out.
    int defineLineMarker();
    // A style of the area's own for margin texts and annotations, named by its number (above
    // the predefined ones, below 256).
    struct Style {
        int number = 0;
        QColor ink;
        QColor paper;
        QFont font;
    };
    void defineStyle(const Style& style);
    // The style every other starts from: the text of an area without a lexer is in it.
    static constexpr int DefaultStyle = 32;
    // A piece of an annotation in one style.
    struct StyledPiece {
        QString text;
        int style = 0;
    };
    void setLineMarginText(long line, const QString& text, int style);
    void annotateLine(long line, const QString& text, int style);
    void annotateLine(long line, const QList<StyledPiece>& text);
    // The margin shows the lines' texts right-aligned.
    void setMarginRightAligned(int margin);
    // Annotations shown in a box under their lines.
    void setAnnotationsBoxed();
    enum class BraceMatch { Strict, Sloppy };
    void setBraceMatch(BraceMatch match);
    void setMatchedBraceForegroundColor(const QColor& colour);
    void setMatchedBraceBackgroundColor(const QColor& colour);
    void setUnmatchedBraceForegroundColor(const QColor& colour);
    void setUnmatchedBraceBackgroundColor(const QColor& colour);
    // The lexer that styles the text, the area's from now on (the one it had goes); null: none.
    // Its styles take the font set after it.
    void setLexer(ScriptLexer* lexer);
    QString lineAnnotation(long line) const;
    // The looks of markers and indicators, and the margins, by their numbers.
    void setMarkerBackgroundColor(const QColor& colour, int marker);
    void markerDeleteAll(int marker);
    void setIndicatorForegroundColor(const QColor& colour, int indicator);
    void setIndicatorDrawUnder(bool under, int indicator);
    int margins() const;
    void setMargins(int count);
    int marginWidth(int margin) const;
    void setMarginWidth(int margin, int width);
    // As wide as the text in the margin's style.
    void setMarginWidth(int margin, const QString& widest);
    // The markers on a line of the text (on its first piece), one bit a marker number.
    unsigned markersAtLine(long line) const;
    // A line's margin text, as setLineMarginText gave it.
    QString lineMarginText(long line) const;
    // A line's annotation in the styles annotateLine gave it.
    QList<StyledPiece> lineAnnotationPieces(long line) const;
    // Where a text position is drawn: its top left in the viewport.
    QPoint pointAt(qsizetype position) const;
    // The height of a line of the text as drawn.
    int lineHeight(long line) const;
    // The width of a text drawn in a style.
    int textWidth(int style, const QString& text) const;
    QColor styleForeground(int style) const;
    // Every line's margin text off.
    void clearMarginText();
    void clearAnnotations();
    // The text's line of a text position.
    long lineAt(qsizetype position) const;
    // The text's lines of the first and the last buffer line on the screen (one past it, as
    // far as the text goes: a line shown in part counts).
    long firstVisibleTextLine() const;
    long lastVisibleTextLine() const;
    // Scrolls the text so that its line is the first on the screen (as far as it can).
    void setFirstVisibleTextLine(long line);
    // Scrolls a line of the text into view.
    void scrollToLine(long line);
    // Scrolls [start, end) of the text into view, start first where it all cannot be.
    void scrollToRange(qsizetype start, qsizetype end);
    // The style of the text's byte at a position.
    int styleAt(qsizetype position) const;
    void setStyleForeground(int style, const QColor& colour);
    // The caret line's background as the component holds it (BGR), and its frame's width.
    long caretLineBackground() const;
    void setCaretLineBackground(long bgr);
    void setCaretLineBackground(const QColor& colour);
    void setCaretLineFrame(int width);
    // Milliseconds the mouse rests before a dwell notice; NoDwell: none.
    static constexpr int NoDwell = 10000000;
    int dwellTime() const;
    void setDwellTime(int ms);
    bool canPaste() const;
    // The caret to the end of the text, scrolled into view.
    void goToEnd();
    // Selects the text's first `count` characters as the component counts them, the whole
    // text when it has fewer.
    void selectCharacters(qsizetype count);

    // Shown in grey while the text is empty (or one line end) as it was loaded; never part of
    // the text.
    void setPlaceholder(const QString& text);
    QString placeholder() const;

    bool isWrapped() const;
    void setWrapped(bool wrapped);

    // QWidget::font() answers as well, for whoever reads the area's font back.
    void setFont(const QFont& font);

    // Line numbers in the first margin, as wide as the last line's number needs.
    void setLineNumbersShown(bool shown);
    bool lineNumbersShown() const { return lineNumbers_; }
    // Another margin shows the lines' texts (they are every text margin's): the numbers are
    // then the buffer's lines, pieces counted.
    void setMarginTextTaken(bool taken);
    // The caret's line and column, from 1; the column counts characters, not bytes.
    struct Place {
        long line = 1;
        long column = 1;
        bool operator==(const Place&) const = default;
    };
    Place caretPlace() const;
    // Puts the caret at the place (clamped to the text), scrolled into view.
    void goTo(Place place);

    // Each runs as a typed key does (quietEdit).
    void undo();
    void redo();
    void cut();
    // A pasted long line is shown in pieces as a loaded one: one step for Undo with the paste.
    void paste();
    void copy();
    void selectAll();
    bool hasSelectedText() const;
    void removeSelectedText();
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    // The component's viewport (where the text is painted and the mouse is) and scroll bar.
    QWidget* viewport() const;
    QScrollBar* verticalScrollBar() const;
    // The text area a widget is, or whose component it is; null for any other.
    static TextArea* of(QWidget* widget);

signals:
    // The text changed (after a load, once; after a key, once).
    void textChanged();
    // The count of the buffer's lines changed.
    void linesChanged();
    // The caret moved (caretPlace tells where).
    void cursorPositionChanged();
    void wrappedChanged(bool wrapped);
    void differsChanged(bool differs);
    // Before each insertion and deletion of the buffer (its positions, breaks counted), also
    // while a key's later notices are held back: for the interface of assistive tools.
    void changing(qsizetype position, qsizetype length, bool insert);
    // The mouse rests over a line of the text (at a point of the viewport), after dwellTime.
    void dwelling(long line, QPoint at);
    // The mouse rests at a point of the viewport, over the text's position (-1: none near),
    // the margins included.
    void rested(qsizetype position, QPoint at);
    // The text, the selection or the lines on the screen may have changed (the component's
    // update notice).
    void viewChanged();
    // The mouse moved on after a rest.
    void restEnded();

protected:
    // A key or input sent to the area itself goes to its component, as the focus takes it.
    bool event(QEvent* event) override;

private:
    friend class TextAreaComponent;
    friend TextAreaComponent* componentOf(const TextArea& area);

    void showPlaceholder();
    void placePlaceholder();
    void fitLineNumbers();
    // In a text with lines in pieces, each line of the text numbered on its first piece.
    void numberPieces();
    // Runs a key's edit with the component's change notices held back: each one counts the
    // characters from the text's start for assistive tools, a second per key in 100 MB. Whoever
    // listens is told after the key as before (textChanged, linesChanged); an assistive tool,
    // by the area's own interface. Within another it adds nothing.
    template <class Edit> void quietEdit(Edit&& edit);
    void replaceShown(qsizetype start, qsizetype end, QByteArrayView bytes);
    void finishLoad(bool savePoint);
    void tellDiffers();
    // The buffer's range [from, to) for the text's [start, end): a break at either end stays out.
    std::pair<qsizetype, qsizetype> shownRange(qsizetype start, qsizetype end) const;
    // Backspace and Delete next to a break of the view take the text's character beyond it.
    void stepOverBreak(QKeyEvent* event);
    // Breaks of the view into the buffer's lines [first, last] that are over the limit.
    void splitLines(long first, long last);

    TextAreaComponent* c_ = nullptr;
    // A key the component was given and left unaccepted, on its way up to the area.
    const QEvent* keyPassed_ = nullptr;
    QLabel* placeholder_ = nullptr;
    bool loading_ = false;
    bool readOnlyAfterLoad_ = false;
    bool wrapped_ = true;
    LoadHistory history_ = LoadHistory::Fresh;
    bool unsaved_ = false;
    bool edited_ = false; // the shown buffer left its save point
    int stepToken_ = 0;
    bool differsTold_ = false;
    bool lineNumbers_ = false;
    bool marginTextTaken_ = false;
    int numberDigits_ = 0;
    bool piecesNumbered_ = false;
    int changeNotices_ = 0; // text changes announced so far (before they are made)
    int quietEdits_ = 0;    // quietEdit's depth
    ShownBreaks breaks_;
    mutable QByteArray text_; // the text without the breaks, when there are some
    mutable bool textStale_ = true;
};

} // namespace ruvex
