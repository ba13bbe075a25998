/*
 * Finds the matches of the expression at the script's caret in the object's text, and lists and
 * marks them. Changes go through schedule and the pause timer to matchNow, which picks the
 * expression, copies the object's head and starts a thread; the watcher hands the result back to
 * show, while say replaces the list with a reason. A new match or an edit of the object first
 * drops the match under way. Edit counters tie a result to the text it was made from, and marking_
 * keeps the pane's own marks from passing for an edit.
 */
#include "ui/views/matchgrouppane.h"

#include "core/textsearch.h"
#include "run/objecthead.h"
#include "ui/editor/indicators.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"
#include "ui/views/tablecell.h"

#include <QHeaderView>
#include <QLabel>
#include <QPromise>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

namespace ruvex {

namespace {

// Byte offsets of a row's match, kept on the item in column 0; show writes them there and choose
// reads them back.
constexpr int StartRole = Qt::UserRole;
constexpr int EndRole = Qt::UserRole + 1;

// The groups' colours, told apart at a glance; drawn under the text, see-through.
const QColor GroupColours[Indicators::GroupCount] = {
    {255, 99, 71, 110},   {65, 105, 225, 110},  {50, 205, 50, 110},
    {238, 130, 238, 110}, {255, 165, 0, 110},   {0, 206, 209, 110},
    {218, 165, 32, 110},  {147, 112, 219, 110}, {139, 69, 19, 110},
};

// Line ends and tabs become visible escapes, so a capture that spans lines stays on one line of
// its cell.
QString shownText(QByteArrayView bytes) {
    QString out = QString::fromUtf8(bytes);
    out.replace(u'\r', QStringLiteral("\\r"));
    out.replace(u'\t', QStringLiteral("\\t"));
    out.replace(u'\n', QStringLiteral("\\n"));
    return out;
}

} // namespace

MatchGroupPane::MatchGroupPane(TextArea* object, QWidget* parent)
    : QDockWidget(matchGroupPaneTitle(), parent), object_(object) {
    setObjectName(QStringLiteral("matchGroupPane"));
    setFeatures(QDockWidget::DockWidgetClosable);

    auto* body = new QWidget(this);
    status_ = new QLabel(body);
    status_->setObjectName(QStringLiteral("matchGroupStatus"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_ = new QTableWidget(0, 3, body);
    table_->setObjectName(QStringLiteral("matchGroupTable"));
    table_->setAccessibleName(matchGroupPaneTitle());
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    rest_ = new QLabel(body);
    rest_->setObjectName(QStringLiteral("matchGroupRest"));
    rest_->setTextFormat(Qt::PlainText);
    rest_->hide();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(status_);
    layout->addWidget(table_);
    layout->addWidget(rest_);
    setWidget(body);

    // The whole match is an outline and the groups are filled boxes under the text, so both can be
    // seen where they cover the same characters.
    object_->defineIndicator(TextArea::IndicatorLook::Box, Indicators::GroupMatch);
    object_->setIndicatorForegroundColor(QColor(0, 0, 0), Indicators::GroupMatch);
    for (int g = 0; g < Indicators::GroupCount; ++g) {
        const int number = Indicators::GroupFirst + g;
        object_->defineIndicator(TextArea::IndicatorLook::FullBox, number);
        object_->setIndicatorForegroundColor(GroupColours[g], number);
        object_->setIndicatorDrawUnder(true, number);
    }

    watcher_ = new QFutureWatcher<RegexMatches>(this);
    // Runs in the window's thread. The empty future that stopMatching sets holds no result, so the
    // count is looked at before result() is called.
    connect(watcher_, &QFutureWatcherBase::finished, this, [this] {
        const QFuture<RegexMatches> future = watcher_->future();
        // A result of a text edited since is none: its places are the old text's.
        if (future.resultCount() > 0 && matchedEdits_ == objectEdits_)
            show(future.result());
    });

    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(PauseMs);
    connect(pause_, &QTimer::timeout, this, &MatchGroupPane::matchNow);
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            // Asked for: the keys go to the list, where the arrows walk the matches.
            table_->setFocus();
            // schedule does nothing while the pane is hidden, so changes made meanwhile are caught
            // up with here, without the pause.
            matchNow();
        } else {
            clearMarks();
        }
    });
    // Enter on a row (or a double click): to its match in the object's text.
    connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        // Enter on the row already selected changes no selection, so the match is selected again
        // here, in case the caret has moved in the object since.
        choose(index.row());
        if (object_)
            object_->setFocus();
    });
    connect(object_, &TextArea::textChanged, this, [this] {
        // Marks being put in or taken off come through this signal too. Counted as edits, they
        // would schedule a match whose marks would schedule the next, without end.
        if (marking_)
            return;
        ++objectEdits_;
        // The offsets are the old text's: the marks go until matched again, and a match under
        // way is of no use.
        stopMatching();
        clearMarks();
        // The list keeps its old rows until the next result; choose checks their offsets against
        // the text's new length.
        schedule();
    });
    // Arrow keys and clicks both end here. Emptying the table also changes the selection, and then
    // there is no row to choose.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> items = table_->selectedItems();
        if (!items.isEmpty())
            choose(items.first()->row());
    });
}

MatchGroupPane::~MatchGroupPane() {
    // The thread ends at its next match; its result goes nowhere. It is not waited for: one
    // search of a long line cannot be stopped, and the program must end at once.
    watcher_->disconnect(this);
    // The thread shares ownership of the flag and the promise and has its own copies of the text
    // and the pattern, so it touches nothing of the pane after this.
    stopMatching();
}

// Caret moves count as changes as well as edits, since the caret decides which expression is
// matched.
void MatchGroupPane::setScript(TextArea* script, std::function<QString()> commandTemplate) {
    script_ = script;
    template_ = std::move(commandTemplate);
    connect(script_, &TextArea::textChanged, this, &MatchGroupPane::schedule);
    connect(script_, &TextArea::cursorPositionChanged, this, &MatchGroupPane::schedule);
}

// Starting a running timer begins its pause anew, so a burst of typing gives one match, PauseMs
// after the last key.
void MatchGroupPane::schedule() {
    if (isVisible())
        pause_->start();
}

// After stopMatching the watcher holds a default future, which counts as canceled: the pane is
// idle at once, even if the old thread has yet to notice its flag.
bool MatchGroupPane::idle() const {
    return !pause_->isActive() && (watcher_->isFinished() || watcher_->isCanceled());
}

// The caret's place as a byte offset, the unit scriptRegexAt takes. Line and column count from 1
// and the column counts characters: on a line that starts at byte 10 with a character of three
// bytes and then one of one byte, column 3 is byte 14. The walk stops at the line's end, and the
// result is never beyond the text. script_ must be set.
qsizetype MatchGroupPane::caretPosition() const {
    const TextArea::Place caret = script_->caretPlace();
    const QByteArrayView bytes = script_->bytes();
    qsizetype at = script_->lineStart(caret.line - 1);
    for (long c = 1; c < caret.column && at < bytes.size() && bytes[at] != '\n'; ++c)
        at = nextCharacter(bytes, at);
    return std::min(at, bytes.size());
}

// Leaves no trace of an earlier result: marks, rows, shown_ and the rest label go before the
// reason is put in the status. matchesShown is sent here too, so one who waits for an answer gets
// it in either case.
void MatchGroupPane::say(const QString& text) {
    clearMarks();
    shown_ = {};
    table_->setRowCount(0);
    rest_->hide();
    status_->setText(text);
    emit matchesShown();
}

void MatchGroupPane::matchNow() {
    // A pause still running would only match the same texts a second time.
    pause_->stop();
    if (!script_ || !object_ || !isVisible())
        return;
    // What runs was asked for the texts as they were.
    stopMatching();
    const QByteArrayView script = script_->bytes();
    if (script.size() > ScriptLimit)
        return say(matchGroupScriptTooBigMessage());
    const QString commandTemplate = template_ ? template_() : QString();
    const ExplainDialect dialect = explainDialect(commandTemplate, script);
    if (dialect.tool == ExplainDialect::Tool::None)
        return say(matchGroupNoLanguageMessage());
    const ScriptRegexes found = scriptRegexes(script, dialect);
    // The tool would not run the script: where and why, in place of a list.
    if (found.error)
        return say(
            explainErrorMessage(found.error->line, found.error->column, found.error->explanation));
    const int at = scriptRegexAt(found, caretPosition());
    if (at < 0)
        return say(matchGroupNoRegexMessage());
    // Line and column are kept for messages that show may need once the thread is done. lineAt
    // counts from 0, the message from 1; with two characters before the expression on its line,
    // the column is 3.
    const ScriptRegex& regex = found.regexes[std::size_t(at)];
    const long line = script_->lineAt(regex.from);
    const qsizetype lineStart = script_->lineStart(line);
    regexLine_ = int(line) + 1;
    regexColumn_ = 1 + int(characterCount(script.sliced(lineStart, regex.from - lineStart)));
    MatchDialect matchDialect = regex.dialect;
    matchDialect.nulRecords = readsNulRecords(commandTemplate, script);

    // Each match has a flag of its own. Setting a shared one back to false would set a canceled
    // thread going again.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const QByteArrayView whole = object_->bytes();
    // Only the head is copied and matched. cut_ remembers that more text follows, so that show
    // gives the count as a lower bound.
    const QByteArrayView head = objectHead(whole, ObjectLimit);
    cut_ = head.size() < whole.size();
    // The edit count that belongs to the copied text; a result is shown only while objectEdits_
    // still equals it.
    matchedEdits_ = objectEdits_;
    status_->setText(matchGroupWorkingMessage());
    auto promise = std::make_shared<QPromise<RegexMatches>>();
    watcher_->setFuture(promise->future());
    promise->start();
    // A thread a match, holding only its own copies: a match that a hostile expression holds
    // up on a long line keeps none waiting behind it.
    std::thread([promise, text = head.toByteArray(), pattern = regex.pattern, matchDialect,
                 cancel = cancel_] {
        // The watcher brings the result to the window's thread, so nothing here touches a widget.
        // The limits bound the rows kept and the matches counted, and the flag lets the search end
        // early.
        promise->addResult(
            regexMatches(text, pattern, matchDialect, {RowLimit, CountLimit}, "", cancel.get()));
        promise->finish();
    }).detach();
}

// The flag tells the thread to end, and the empty future cuts the watcher off from whatever it
// still delivers. Neither waits for the thread, so this is quick enough for every edit, and it
// does no harm when nothing runs.
void MatchGroupPane::stopMatching() {
    if (cancel_)
        *cancel_ = true;
    cancel_.reset();
    watcher_->setFuture(QFuture<RegexMatches>());
}

// Takes off every indicator the pane may have set, under marking_ so that the change is not taken
// for an edit. marked_ spares the work when nothing is marked, as on each key typed after the
// first.
void MatchGroupPane::clearMarks() {
    if (!marked_ || !object_)
        return;
    marking_ = true;
    object_->clearIndicator(Indicators::GroupMatch);
    for (int g = 0; g < Indicators::GroupCount; ++g)
        object_->clearIndicator(Indicators::GroupFirst + g);
    marking_ = false;
    marked_ = false;
}

// Groups beyond GroupCount take the colours from the start again: group 1 and group GroupCount + 1
// both get GroupFirst.
int MatchGroupPane::indicatorOf(int group) {
    return group == 0 ? Indicators::GroupMatch
                      : Indicators::GroupFirst + (group - 1) % Indicators::GroupCount;
}

// Fills the table and the marks from one result. The spans are byte offsets into the object's text
// as it was copied, so the caller must have made sure that it was not edited since.
void MatchGroupPane::show(const RegexMatches& found) {
    if (found.canceled)
        return;
    clearMarks();
    shown_ = found;
    table_->setRowCount(0);
    if (found.tooBig)
        return say(matchGroupTooBigMessage(regexLine_, regexColumn_));
    if (found.error)
        return say(matchGroupRefusedMessage(regexLine_, regexColumn_, *found.error));
    // The count is a lower bound when the matching stopped at its limit or when the object's end
    // was left out.
    const bool atLeast = found.atLeast || cut_;
    QString status = matchGroupSummaryMessage(found.count, found.groups, atLeast);
    if (cut_)
        status += QLatin1Char('\n') + matchGroupObjectCutMessage(ObjectLimit);
    status_->setText(status);

    QStringList headers{matchGroupLineColumn(), matchGroupPlaceColumn(), matchGroupMatchColumn()};
    for (int g = 1; g <= found.groups; ++g)
        headers << matchGroupGroupColumn(g);
    table_->setColumnCount(int(headers.size()));
    table_->setHorizontalHeaderLabels(headers);
    const QByteArrayView text = object_->bytes();
    table_->setRowCount(int(found.rows.size()));
    // Held over the whole loop, as each fillIndicator below could otherwise reach the textChanged
    // handler, which would clear the marks just made.
    marking_ = true;
    for (int row = 0; row < int(found.rows.size()); ++row) {
        const RegexMatch& m = found.rows[std::size_t(row)];
        QTableWidgetItem* lineItem = tableCell(QString::number(m.line));
        lineItem->setData(StartRole, m.span.start);
        lineItem->setData(EndRole, m.span.end);
        table_->setItem(row, 0, lineItem);
        table_->setItem(row, 1, tableCell(QString::number(m.column)));
        table_->setItem(row, 2,
                        tableCell(shownText(text.sliced(m.span.start, m.span.end - m.span.start))));
        // An empty match, as "x*" gives where no x stands, has its row but no characters to mark.
        if (m.span.end > m.span.start)
            object_->fillIndicator(Indicators::GroupMatch, m.span.start, m.span.end - m.span.start);
        // A group that took no part in the match leaves a plain empty cell; one that matched the
        // empty string has an empty cell in its colour. The colour index g % GroupCount is the one
        // indicatorOf(g + 1) arrives at, so cell and text agree.
        for (int g = 0; g < int(m.groups.size()); ++g) {
            const MatchSpan& s = m.groups[std::size_t(g)];
            QTableWidgetItem* item =
                tableCell(s.found() ? shownText(text.sliced(s.start, s.end - s.start)) : QString());
            if (s.found())
                item->setBackground(GroupColours[g % Indicators::GroupCount]);
            table_->setItem(row, 3 + g, item);
            if (s.found() && s.end > s.start)
                object_->fillIndicator(indicatorOf(g + 1), s.start, s.end - s.start);
        }
    }
    marking_ = false;
    marked_ = true;
    table_->resizeColumnsToContents();
    // Matches counted but not listed: 1500 found with 1000 rows leave 500. The label is hidden
    // when the list is complete.
    const qsizetype rest = found.count - qsizetype(found.rows.size());
    rest_->setText(matchGroupRestMessage(rest, atLeast));
    rest_->setVisible(rest > 0);
    emit matchesShown();
}

// Does nothing for a row without an item, such as -1. The end is checked against the present
// length because the rows outlive an edit until the next match, and a shorter text may no longer
// hold the span.
void MatchGroupPane::choose(int row) {
    const QTableWidgetItem* item = table_->item(row, 0);
    if (!item || !object_)
        return;
    const qsizetype start = item->data(StartRole).toLongLong();
    const qsizetype end = item->data(EndRole).toLongLong();
    if (end <= object_->byteLength())
        object_->select(start, end);
}

QString MatchGroupPane::status() const {
    return status_->text();
}

// isVisible is also false while the pane itself is hidden, so the text is empty then too, whatever
// the label holds.
QString MatchGroupPane::rest() const {
    return rest_->isVisible() ? rest_->text() : QString();
}

} // namespace ruvex
