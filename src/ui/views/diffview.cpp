/*
 * Draws a line diff between an object text and the area's text with line markers, a character
 * indicator and annotations. Edits reach textsChanged, which restarts a short timer; the timer and
 * the toggle both end in refresh, which computes the diff and passes it to show. There the text
 * that stands under each line is gathered in notes_ and then written as one annotation per line.
 * In a big diff the changed and added lines wait in lazy_ until markVisible finds them on the
 * screen. The helpers slice the object by objectStarts_, so they need the same object bytes that
 * show measured.
 */
#include "ui/views/diffview.h"

#include "ui/editor/indicators.h"
#include "ui/messages.h"

#include "ui/editor/textarea.h"

#include <QAction>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <map>

namespace ruvex {

namespace {

// Scintilla styles above the predefined ones, clear of the lexers' range in use here.
constexpr int RemovedStyleNumber = 60;
constexpr int RemovedCharStyleNumber = 63;
constexpr int LineEndStyleNumber = 59;
// Drawn as a frame while the diff shows, so that a changed line's tint shows on the caret line.
constexpr int CaretLineFrame = 2;
// Scintilla draws the caret line's frame in the caret line's background colour, so show sets this
// as that background.
const QColor CaretFrameColour(110, 140, 200);

// Takes off the whole trailing run of CR and LF bytes, so "abc\r\n" gives "abc" and a bare line
// end gives an empty view. The result points into the caller's bytes.
QByteArrayView withoutLineEnd(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}

QString lineText(QByteArrayView line) {
    return QString::fromUtf8(withoutLineEnd(line));
}

// CR LF is tested first because such a line also ends with '\n'. A last line without a line end
// gives an empty name, which noteChanged compares like the others, so a line end gained or lost
// counts as a change.
QString lineEndName(QByteArrayView line) {
    if (line.endsWith("\r\n"))
        return QStringLiteral("CR LF");
    if (line.endsWith('\n'))
        return QStringLiteral("LF");
    if (line.endsWith('\r'))
        return QStringLiteral("CR");
    return {};
}

} // namespace

// Sets up markers, styles, actions and signals, but draws nothing: the toggle starts unchecked,
// and the area is marked first when refresh finds it on.
DiffView::DiffView(TextArea* area) : QObject(area), area_(area) {
    // Numbers the area hands out, so that other markers and indicators keep theirs.
    changedMarker_ = area_->defineLineMarker();
    area_->setMarkerBackgroundColor(QColor(255, 245, 190), changedMarker_);
    addedMarker_ = area_->defineLineMarker();
    area_->setMarkerBackgroundColor(QColor(210, 245, 210), addedMarker_);
    charIndicator_ =
        area_->defineIndicator(TextArea::IndicatorLook::FullBox, Indicators::DiffChange);
    area_->setIndicatorForegroundColor(QColor(230, 150, 0, 120), charIndicator_);
    area_->setIndicatorDrawUnder(true, charIndicator_);
    removedStyle_ = TextArea::Style{RemovedStyleNumber, QColor(150, 0, 0), QColor(255, 225, 225),
                                    area_->font()};
    QFont bold = area_->font();
    bold.setBold(true);
    removedCharStyle_ =
        TextArea::Style{RemovedCharStyleNumber, QColor(120, 0, 0), QColor(240, 160, 150), bold};
    lineEndStyle_ = TextArea::Style{LineEndStyleNumber, QColor(120, 70, 0), QColor(255, 220, 150),
                                    area_->font()};
    beforeToggle_ = new QAction(QStringLiteral("変更前"), this);
    beforeToggle_->setObjectName(QStringLiteral("diffBeforeToggle"));
    beforeToggle_->setCheckable(true);
    beforeToggle_->setChecked(true);
    beforeToggle_->setToolTip(QStringLiteral("変更された行の上に変更前の行を表示"));
    // The old lines are left out while the notes are built, not hidden afterwards, so a change of
    // this setting needs the whole diff drawn again.
    connect(beforeToggle_, &QAction::toggled, this, [this] {
        if (shown_)
            refresh();
    });

    toggle_ = new QAction(QStringLiteral("差分"), this);
    toggle_->setObjectName(QStringLiteral("diffToggle"));
    toggle_->setCheckable(true);
    toggle_->setToolTip(QStringLiteral("オブジェクトからリザルトへの違いを表示"));
    label_ = new QLabel;
    label_->setObjectName(QStringLiteral("diffStatus"));
    later_ = new QTimer(this);
    later_->setSingleShot(true);
    later_->setInterval(150);
    connect(later_, &QTimer::timeout, this, &DiffView::refresh);
    connect(toggle_, &QAction::toggled, this, &DiffView::refresh);
    connect(area_, &TextArea::textChanged, this, &DiffView::textsChanged);
    // lazy_ is empty for a small diff, so scrolling then costs nothing.
    connect(area_, &TextArea::viewChanged, this, [this] {
        if (!lazy_.empty())
            markVisible();
    });
    // A line whose line end alone changed says what it was to the mouse resting on it.
    if (area_->dwellTime() == TextArea::NoDwell)
        area_->setDwellTime(400);
    // The dwell time above is set only where the area had none, so a time chosen elsewhere stays.
    connect(area_, &TextArea::dwelling, this, [this](long line, QPoint at) {
        if (!shown_ || lineEnds_.empty())
            return;
        const QString tip = lineTooltip(line);
        if (!tip.isEmpty())
            QToolTip::showText(area_->viewport()->mapToGlobal(at), tip, area_);
    });
}

// A label with a parent is deleted by that parent. label_ is a QPointer, so it reads as null if
// that has already happened.
DiffView::~DiffView() {
    if (label_ && !label_->parent())
        delete label_;
}

QByteArrayView DiffView::objectLine(QByteArrayView object, qsizetype line) const {
    const auto k = static_cast<std::size_t>(line);
    if (line < 0 || k + 1 >= objectStarts_.size())
        return {};
    return object.sliced(objectStarts_[k], objectStarts_[k + 1] - objectStarts_[k]);
}

// Records a changed line's line end and old text in notes_. The line's objectSpans must be filled
// before the call, or the old text shows no removed characters. With shownNow the annotations
// concerned are written at once, as for lines scrolled into view; otherwise show writes them all
// after its loop.
void DiffView::noteChanged(const LineDiff& line, QByteArrayView object, bool shownNow) {
    const QByteArrayView before = objectLine(object, line.objectLine);
    const long at = long(line.resultLine);
    const qsizetype from = area_->lineStart(at);
    // The max keeps the slice's length from going negative if the next line's start comes back
    // smaller than from.
    const qsizetype end = std::max(from, area_->lineStart(at + 1));
    const QByteArrayView after =
        from < 0 ? QByteArrayView() : area_->bytes().sliced(from, end - from);
    const QString beforeEnd = lineEndName(before);
    const QString afterEnd = lineEndName(after);
    const bool sameText = withoutLineEnd(before) == withoutLineEnd(after);
    if (beforeEnd != afterEnd) {
        notes_[at].lineEnd = {
            TextArea::StyledPiece{diffLineEndNote(beforeEnd, afterEnd), lineEndStyle_.number}};
        // Kept for the tooltip only when the text is equal. A line whose text changed as well
        // still gets the box under it.
        if (sameText)
            lineEnds_[at] = {beforeEnd, afterEnd};
        if (shownNow)
            annotateNote(at);
    }
    // The line end was noted before this return, so its box shows even with the old lines switched
    // off.
    if (sameText || !beforeToggle_->isChecked())
        return;
    // "- " and the old text, its removed characters in a style of their own.
    const QByteArrayView text = withoutLineEnd(before);
    QList<TextArea::StyledPiece> old{
        TextArea::StyledPiece{QStringLiteral("- "), removedStyle_.number}};
    // The first byte of text not yet put into a piece; what lies between two spans goes out in the
    // plain removed style.
    qsizetype done = 0;
    for (const ByteSpan& span : line.objectSpans) {
        // Spans were found on the line with its line end, so they can reach past text and are cut
        // to it. For "cat\r\n" with a span of 2 bytes at 3, start and stop both become 3: "cat"
        // goes out plain and no piece is made for the line end.
        const qsizetype start = std::min(span.start, text.size());
        const qsizetype stop = std::min(span.start + span.length, text.size());
        if (start > done)
            old << TextArea::StyledPiece{QString::fromUtf8(text.sliced(done, start - done)),
                                         removedStyle_.number};
        // Each piece is decoded alone, so a span must begin and end on a UTF-8 character boundary,
        // or the halves would turn into replacement characters.
        if (stop > start)
            old << TextArea::StyledPiece{QString::fromUtf8(text.sliced(start, stop - start)),
                                         removedCharStyle_.number};
        done = std::max(done, stop);
    }
    if (done < text.size())
        old << TextArea::StyledPiece{QString::fromUtf8(text.sliced(done)), removedStyle_.number};
    const long key = at == 0 ? 0 : at - 1;
    if (at == 0)
        notes_[0].firstBefore = old;
    else
        notes_[key].before = old;
    if (shownNow)
        annotateNote(key);
}

// Builds the line's whole annotation from its note each time, so it can be called again when a
// line scrolled into view adds to a note already shown.
void DiffView::annotateNote(long line) {
    const auto it = notes_.find(line);
    if (it == notes_.end())
        return;
    const Note& note = it->second;
    QList<TextArea::StyledPiece> text;
    const auto add = [&](const QList<TextArea::StyledPiece>& part) {
        if (part.isEmpty())
            return;
        // The break goes before each part except the first, so the annotation has no empty line at
        // its end.
        if (!text.isEmpty())
            text << TextArea::StyledPiece{QStringLiteral("\n"), removedStyle_.number};
        text << part;
    };
    if (!note.removedFirst.empty()) {
        add({TextArea::StyledPiece{QStringLiteral("(先頭の前)"), removedStyle_.number}});
        for (const QList<TextArea::StyledPiece>& removed : note.removedFirst)
            add(removed);
    }
    if (!note.firstBefore.isEmpty()) {
        add({TextArea::StyledPiece{diffFirstLineWasLabel(), removedStyle_.number}});
        add(note.firstBefore);
    }
    add(note.lineEnd);
    for (const QList<TextArea::StyledPiece>& removed : note.removed)
        add(removed);
    add(note.before);
    area_->annotateLine(line, text);
}

// start() on a running timer begins the interval again, so a burst of edits leads to one refresh,
// 150 ms after the last of them.
void DiffView::textsChanged() {
    if (toggle_->isChecked())
        later_->start();
}

// Stopping the timer first keeps a direct call from being followed by a second, needless refresh.
// While the area is loading the timer is started again, so the check repeats until the text is
// complete.
void DiffView::refresh() {
    later_->stop();
    if (area_->isLoading()) {
        later_->start(); // the whole text first
        return;
    }
    if (!toggle_->isChecked()) {
        clear();
        label_->clear();
        return;
    }
    const QByteArrayView object = object_ ? object_() : QByteArrayView();
    // Lines only: the changed characters are found later by charDiffOfLines, for lines drawn at
    // once in show and for the others in markVisible.
    const TextDiff diff = textDiff(object, area_->bytes(), DiffSpans::None);
    show(diff, object);
    label_->setText(summary(diff));
}

// Fills both span lists of the line from its two texts, line ends included. The spans count bytes
// from the start of their line. A line outside either text keeps the spans it had.
void DiffView::charDiffOfLines(QByteArrayView object, LineDiff& line) const {
    const std::vector<qsizetype>& starts = objectStarts_;
    const auto k = static_cast<std::size_t>(line.objectLine);
    const QByteArrayView result = area_->bytes();
    const qsizetype from = area_->lineStart(long(line.resultLine));
    const qsizetype end = std::max(from, area_->lineStart(long(line.resultLine) + 1));
    if (k + 1 >= starts.size() || from < 0)
        return;
    charDiff(object.sliced(starts[k], starts[k + 1] - starts[k]), result.sliced(from, end - from),
             line.objectSpans, line.resultSpans);
}

// Spans are relative to the line: with the line at byte 120, a span of 2 bytes at 3 boxes bytes
// 123 and 124.
void DiffView::markSpans(const LineDiff& line) {
    const qsizetype start = area_->lineStart(long(line.resultLine));
    for (const ByteSpan& span : line.resultSpans)
        area_->fillIndicator(charIndicator_, start + span.start, span.length);
}

void DiffView::markVisible() {
    const QByteArrayView object = object_ ? object_() : QByteArrayView();
    const long first = area_->firstVisibleTextLine();
    const long last = area_->lastVisibleTextLine();
    // The binary search relies on lazy_ being ordered by result line, an order it takes over from
    // diff.lines.
    auto it = std::lower_bound(
        lazy_.begin(), lazy_.end(), qsizetype(first),
        [](const LazyLine& l, qsizetype line) { return l.line.resultLine < line; });
    for (; it != lazy_.end() && it->line.resultLine <= last; ++it) {
        if (it->done)
            continue;
        it->done = true; // once: a line without a changed character stays as it is
        LineDiff& line = it->line;
        area_->markLine(long(line.resultLine),
                        line.change == LineChange::Added ? addedMarker_ : changedMarker_);
        if (line.change != LineChange::Changed)
            continue;
        charDiffOfLines(object, line);
        markSpans(line);
        // show has already written its annotations by now, so this note must be put on the screen
        // here.
        noteChanged(line, object, true);
    }
}

// Takes back what show drew. lazy_ is emptied before the early return, so a later scroll finds
// nothing to mark.
void DiffView::clear() {
    lazy_.clear();
    if (!shown_)
        return;
    shown_ = false;
    area_->markerDeleteAll(changedMarker_);
    area_->markerDeleteAll(addedMarker_);
    area_->clearIndicator(charIndicator_);
    area_->clearAnnotations();
    notes_.clear();
    lineEnds_.clear();
    // -1 means that no colour is saved; resetting it keeps an old colour from being restored
    // twice.
    if (caretLineBack_ >= 0) {
        area_->setCaretLineFrame(0);
        area_->setCaretLineBackground(caretLineBack_);
        caretLineBack_ = -1;
    }
}

void DiffView::show(const TextDiff& diff, QByteArrayView object) {
    // Must come before the caret line's colour is read: it restores the area's own colour, and
    // without it a second show would save the frame's colour as the original.
    clear();
    shown_ = true;
    caretLineBack_ = area_->caretLineBackground();
    // The annotations name their styles by number (QScintilla keeps a copy of a style given
    // by value, and never frees it), so the area has them first.
    for (const TextArea::Style* style : {&removedStyle_, &removedCharStyle_, &lineEndStyle_})
        area_->defineStyle(*style);
    area_->setCaretLineBackground(CaretFrameColour);
    area_->setCaretLineFrame(CaretLineFrame);
    area_->setAnnotationsBoxed();
    const int lastLine = std::max(0, int(area_->lineCount()) - 1);
    objectStarts_ = lineStarts(object);
    const std::vector<qsizetype>& starts = objectStarts_;
    // Removed lines don't count: 3000 changed and 2000 added lines are still drawn at once, and
    // one more makes the diff lazy. Removed lines are annotated at once in both cases.
    const bool lazy = diff.changed + diff.added > EagerLines;
    if (lazy)
        lazy_.reserve(std::size_t(diff.changed + diff.added));
    // Removed lines gathered under the result line before them; those before the first line go
    // under the first, marked so.
    for (const LineDiff& line : diff.lines) {
        if (line.change == LineChange::Removed) {
            const auto k = static_cast<std::size_t>(line.objectLine);
            const QList<TextArea::StyledPiece> text{TextArea::StyledPiece{
                QStringLiteral("- ") +
                    lineText(object.sliced(starts[k], starts[k + 1] - starts[k])),
                removedStyle_.number}};
            if (line.resultLine == 0)
                notes_[0].removedFirst.push_back(text);
            else
                notes_[long(std::min<qsizetype>(line.resultLine - 1, lastLine))].removed.push_back(
                    text);
            continue;
        }
        // Many lines: marked as they come into view, so that the toggle costs what is shown.
        if (lazy) {
            // Stored as a copy, since markVisible later writes the spans and the done flag into
            // it.
            lazy_.push_back({line, false});
            continue;
        }
        const int at = static_cast<int>(line.resultLine);
        area_->markLine(at, line.change == LineChange::Added ? addedMarker_ : changedMarker_);
        if (line.change != LineChange::Changed)
            continue;
        LineDiff found = line;
        // Spans that came with the diff are used as they are; the character diff runs only when
        // both lists are empty.
        if (found.objectSpans.empty() && found.resultSpans.empty())
            charDiffOfLines(object, found);
        markSpans(found);
        noteChanged(found, object, false);
    }
    for (const auto& note : notes_)
        annotateNote(note.first);
    // The lines already on the screen are marked now, without waiting for a scroll.
    if (!lazy_.empty())
        markVisible();
}

int DiffView::removedCharStyle() const {
    return removedCharStyle_.number;
}

int DiffView::lineEndStyle() const {
    return lineEndStyle_.number;
}

// The empty string for a line without an entry is what makes the dwelling handler show no tooltip.
QString DiffView::lineTooltip(long line) const {
    const auto it = lineEnds_.find(line);
    return it == lineEnds_.end() ? QString()
                                 : diffLineEndTooltip(it->second.first, it->second.second);
}

QString DiffView::summary(const TextDiff& diff) {
    return QStringLiteral("変更 %1・追加 %2・削除 %3 行")
        .arg(diff.changed)
        .arg(diff.added)
        .arg(diff.removed);
}

} // namespace ruvex
