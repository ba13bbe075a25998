#pragma once

#include "core/textdiff.h"
#include "ui/editor/textarea.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

class QAction;

class QTimer;

namespace ruvex {

// Shows object-to-result differences in place in the result's text area: changed and added
// lines take a background, the changed characters a box, and removed lines, as the old text of
// a changed line, stand in an annotation under the line before them; a changed line end is
// boxed under its line. None of it is part of the text.
class DiffView : public QObject {
    Q_OBJECT
public:
    explicit DiffView(TextArea* area);
    ~DiffView() override;

    // The "差分" toggle, checkable; while it is on, the view follows edits of either text.
    QAction* toggle() const { return toggle_; }
    // "変更前": whether the old text of each changed line stands above it (on by default; off
    // folds them away in a big diff).
    QAction* beforeToggle() const { return beforeToggle_; }
    // The counts while shown, for the status bar.
    QLabel* label() const { return label_; }
    // Where the object's bytes come from.
    void setObjectSource(std::function<QByteArrayView()> object) { object_ = std::move(object); }
    // Either text has changed: shown again soon, once, however many changes come.
    void textsChanged();
    // Shown again now from both texts, when the toggle is on.
    void refresh();

    // The diff of object against the area's text. Beyond EagerLines changed and added lines, the
    // lines are marked and their changed characters found for the lines on the screen only, as
    // they come into view.
    static constexpr qsizetype EagerLines = 5000;
    void show(const TextDiff& diff, QByteArrayView object);
    void clear();
    bool shown() const { return shown_; }
    // "変更 2・追加 1・削除 0 行" for the status bar.
    static QString summary(const TextDiff& diff);

    int changedMarker() const { return changedMarker_; }
    int addedMarker() const { return addedMarker_; }
    int charIndicator() const { return charIndicator_; }
    // The annotations' style of the removed characters of a changed line, and of a line end's box.
    int removedCharStyle() const;
    int lineEndStyle() const;
    // The tooltip of a text line: what its line end was, when only that changed; else empty.
    QString lineTooltip(long line) const;

private:
    // The changed characters of the changed lines in view that have none marked yet.
    void markVisible();
    // The line's changed characters boxed (the indicator current).
    void markSpans(const LineDiff& line);
    // charDiff of a changed line, the object's line by objectStarts_, the result's from the area.
    void charDiffOfLines(QByteArrayView object, LineDiff& line) const;
    // What stands under a result line, in this order: before the first line (under line 0 only),
    // its line end's box, the removed lines after it, the old text of the line after it.
    struct Note {
        std::vector<QList<TextArea::StyledPiece>> removedFirst; // line 0 only
        QList<TextArea::StyledPiece> firstBefore;               // line 0 only
        QList<TextArea::StyledPiece> lineEnd;
        std::vector<QList<TextArea::StyledPiece>> removed;
        QList<TextArea::StyledPiece> before;
    };
    // A changed line's old text (its spans known) into the note above it; its line end's box.
    void noteChanged(const LineDiff& line, QByteArrayView object, bool shownNow);
    void annotateNote(long line);
    QByteArrayView objectLine(QByteArrayView object, qsizetype line) const;

    TextArea* area_;
    // While shown with spans left to find: the changed lines by result line, and the object's
    // line starts.
    struct LazyLine {
        LineDiff line;
        bool done = false; // marked, its characters boxed
    };
    std::vector<LazyLine> lazy_;
    std::vector<qsizetype> objectStarts_;
    QAction* toggle_ = nullptr;
    // Shown where its window puts it; a view whose label no window took deletes it itself.
    QPointer<QLabel> label_;
    QTimer* later_ = nullptr;
    std::function<QByteArrayView()> object_;
    TextArea::Style removedStyle_;
    TextArea::Style removedCharStyle_;
    TextArea::Style lineEndStyle_;
    QAction* beforeToggle_ = nullptr;
    std::map<long, Note> notes_; // by text line
    // Lines whose line end alone changed: before and after.
    std::map<long, std::pair<QString, QString>> lineEnds_;
    long caretLineBack_ = -1;
    int changedMarker_ = -1;
    int addedMarker_ = -1;
    int charIndicator_ = -1;
    bool shown_ = false;
};

} // namespace ruvex
