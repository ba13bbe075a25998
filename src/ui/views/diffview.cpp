/*
 * Marks in a text area how its text differs from the object text that object_ supplies:
 * backgrounds for changed and added lines, boxes for changed characters, annotations for removed
 * lines. The toggle calls refresh() directly, while text edits reach it through a short timer;
 * refresh() compares the lines and hands the result to show(). When many lines changed, show()
 * queues them in lazy_, and markVisible() compares their characters as they scroll into view. Both
 * ways rely on objectStarts_, which show() fills before any character comparison.
 */
#include "ui/views/diffview.h"

#include "ui/editor/indicators.h"

#include "ui/editor/textarea.h"

#include <QAction>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <Qsci/qscistyle.h>
#include <algorithm>
#include <map>

namespace ruvex {

namespace {

// Scintilla styles above the predefined ones, clear of the lexers' range in use here.
constexpr int RemovedStyleNumber = 60;

// Strips every trailing CR and LF, so "abc\r\n" gives "abc"; the annotation joins its lines with
// its own line feeds.
QString lineText(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

DiffView::DiffView(TextArea* area) : QObject(area), area_(area) {
    // Numbers the area hands out, so that other markers and indicators keep theirs.
    changedMarker_ = area_->markerDefine(QsciScintilla::Background);
    area_->setMarkerBackgroundColor(QColor(255, 245, 190), changedMarker_);
    addedMarker_ = area_->markerDefine(QsciScintilla::Background);
    area_->setMarkerBackgroundColor(QColor(210, 245, 210), addedMarker_);
    charIndicator_ =
        area_->indicatorDefine(QsciScintilla::FullBoxIndicator, Indicators::DiffChange);
    area_->setIndicatorForegroundColor(QColor(230, 150, 0, 120), charIndicator_);
    area_->setIndicatorDrawUnder(true, charIndicator_);
    removedStyle_ = new QsciStyle(RemovedStyleNumber, QStringLiteral("removed"), QColor(150, 0, 0),
                                  QColor(255, 225, 225), area_->font());

    toggle_ = new QAction(QStringLiteral("差分"), this);
    toggle_->setObjectName(QStringLiteral("diffToggle"));
    toggle_->setCheckable(true);
    toggle_->setToolTip(QStringLiteral("オブジェクトからリザルトへの違いを表示"));
    label_ = new QLabel;
    label_->setObjectName(QStringLiteral("diffStatus"));
    later_ = new QTimer(this);
    later_->setSingleShot(true);
    // Each edit restarts the single-shot timer, so a burst of typing costs one comparison, 150 ms
    // after the last change.
    later_->setInterval(150);
    connect(later_, &QTimer::timeout, this, &DiffView::refresh);
    connect(toggle_, &QAction::toggled, this, &DiffView::refresh);
    connect(area_, &QsciScintilla::textChanged, this, &DiffView::textsChanged);
    // Scrolling raises this notification too, which is how queued lines get their character marks
    // when they come into view.
    connect(area_, &QsciScintillaBase::SCN_UPDATEUI, this, [this] {
        if (!lazy_.empty())
            markVisible();
    });
}

DiffView::~DiffView() {
    // QsciStyle is not a QObject, so no parent deletes it.
    delete removedStyle_;
}

void DiffView::textsChanged() {
    if (toggle_->isChecked())
        later_->start();
}

void DiffView::refresh() {
    // The toggle can call this while the timer is still pending; stopping it avoids a second,
    // needless comparison.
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
    // Only lines are compared here; the character spans are worked out later, line by line, in
    // charDiffOfLines().
    const TextDiff diff = textDiff(object, area_->bytes(), DiffSpans::None);
    show(diff, object);
    label_->setText(summary(diff));
}

void DiffView::charDiffOfLines(QByteArrayView object, LineDiff& line) const {
    const std::vector<qsizetype>& starts = objectStarts_;
    const auto k = static_cast<std::size_t>(line.objectLine);
    const QByteArrayView result = area_->bytes();
    const qsizetype from = area_->lineStart(long(line.resultLine));
    // The maximum keeps the length from going negative if the next line has no valid start.
    const qsizetype end = std::max(from, area_->lineStart(long(line.resultLine) + 1));
    if (k + 1 >= starts.size() || from < 0)
        return;
    charDiff(object.sliced(starts[k], starts[k + 1] - starts[k]), result.sliced(from, end - from),
             line.objectSpans, line.resultSpans);
}

// Spans count from the start of their line: with the line at byte 120, a span at 3 of length 4
// fills bytes 123 to 126. The caller must have made charIndicator_ the current indicator.
void DiffView::markSpans(const LineDiff& line) {
    const qsizetype start = area_->lineStart(long(line.resultLine));
    for (const ByteSpan& span : line.resultSpans)
        area_->fillIndicator(start + span.start, span.length);
}

void DiffView::markVisible() {
    const QByteArrayView object = object_ ? object_() : QByteArrayView();
    // The first visible line is counted in display lines, which wrapping and annotations add to,
    // so it is converted to a document line before textLine() is asked.
    const long shown = area_->SendScintilla(
        QsciScintilla::SCI_DOCLINEFROMVISIBLE,
        static_cast<unsigned long>(area_->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE)));
    const long first = area_->textLine(shown);
    // The screen height is also in display lines, so with wrapped lines the range reaches below
    // the window and a few lines are merely marked early.
    const long last = area_->textLine(std::min<long>(
        shown + area_->SendScintilla(QsciScintilla::SCI_LINESONSCREEN) + 1, area_->lines() - 1));
    auto it =
        std::lower_bound(lazy_.begin(), lazy_.end(), qsizetype(first),
                         [](const LineDiff& l, qsizetype line) { return l.resultLine < line; });
    area_->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, charIndicator_);
    for (; it != lazy_.end() && it->resultLine <= last; ++it) {
        // Lines that already have spans were handled in an earlier pass, so repeated notifications
        // don't compare them again.
        if (!it->objectSpans.empty() || !it->resultSpans.empty())
            continue;
        charDiffOfLines(object, *it);
        markSpans(*it);
        // Marked once: a line without a changed character stays as it is.
        if (it->resultSpans.empty())
            it->resultSpans.push_back({0, 0});
    }
}

void DiffView::clear() {
    lazy_.clear();
    if (!shown_)
        return;
    shown_ = false;
    area_->markerDeleteAll(changedMarker_);
    area_->markerDeleteAll(addedMarker_);
    // clearIndicator() is given no number, so the indicator to clear is made current first.
    area_->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, charIndicator_);
    area_->clearIndicator();
    area_->clearAnnotations();
}

void DiffView::show(const TextDiff& diff, QByteArrayView object) {
    // Old marks go first, or each refresh would add to those of the last one.
    clear();
    shown_ = true;
    area_->setAnnotationDisplay(QsciScintilla::AnnotationBoxed);
    area_->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, charIndicator_);
    const int lastLine = std::max(0, int(area_->lineCount()) - 1);
    objectStarts_ = lineStarts(object);
    const std::vector<qsizetype>& starts = objectStarts_;
    // Removed lines gathered under the result line before them; those before the first line go
    // under the first, marked so.
    std::map<int, QStringList> removed;
    for (const LineDiff& line : diff.lines) {
        if (line.change == LineChange::Removed) {
            const auto k = static_cast<std::size_t>(line.objectLine);
            const QString text = lineText(object.sliced(starts[k], starts[k + 1] - starts[k]));
            if (line.resultLine == 0)
                removed[-1] << QStringLiteral("- ") + text;
            else
                removed[static_cast<int>(std::min<qsizetype>(line.resultLine - 1, lastLine))]
                    << QStringLiteral("- ") + text;
            continue;
        }
        const int at = static_cast<int>(line.resultLine);
        area_->markerAdd(int(area_->shownLine(at)),
                         line.change == LineChange::Added ? addedMarker_ : changedMarker_);
        if (line.change != LineChange::Changed)
            continue;
        // Up to EagerLines changed lines are compared by character at once; beyond that, all of
        // them wait in lazy_.
        if (diff.changed > EagerLines) {
            lazy_.push_back(line);
            continue;
        }
        LineDiff found = line;
        if (found.objectSpans.empty() && found.resultSpans.empty())
            charDiffOfLines(object, found);
        markSpans(found);
    }
    if (auto first = removed.find(-1); first != removed.end()) {
        QStringList lines = first->second;
        lines.prepend(QStringLiteral("(先頭の前)"));
        removed.erase(first);
        removed[0] = lines + removed[0];
    }
    for (const auto& [line, texts] : removed)
        area_->annotate(int(area_->lastShownLine(line)), texts.join(QLatin1Char('\n')),
                        *removedStyle_);
    // Marks the lines on screen now instead of waiting for the next notification.
    if (!lazy_.empty())
        markVisible();
}

QString DiffView::summary(const TextDiff& diff) {
    return QStringLiteral("変更 %1・追加 %2・削除 %3 行")
        .arg(diff.changed)
        .arg(diff.added)
        .arg(diff.removed);
}

} // namespace ruvex
