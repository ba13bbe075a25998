/*
 * Explains the script in a text area part by part: the part at the caret in a label, the caret
 * line's parts in a table, and the part under the mouse in a tooltip. An edit sets stale_ and
 * restarts a pause; explainNow then analyses the text, and showCaret draws from the stored
 * explanation_. Hover and help call explainNow themselves, so they work while the pane is hidden.
 * explainNow has to run before anything that looks up a part.
 */
#include "ui/views/explainpane.h"

#include "ui/editor/textarea.h"
#include "ui/messages.h"
#include "ui/views/tablecell.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvex {

// commandTemplate must be callable, since explainNow calls it without a test. markMessage may be
// empty; tooltips then carry no mark text.
ExplainPane::ExplainPane(TextArea* script, std::function<QString()> commandTemplate,
                         std::function<QString(int)> markMessage, QWidget* parent)
    : QDockWidget(explainPaneTitle(), parent), script_(script),
      template_(std::move(commandTemplate)), markMessage_(std::move(markMessage)) {
    setObjectName(QStringLiteral("explainPane"));
    // Closable only: the pane can't be dragged to another place or floated.
    setFeatures(QDockWidget::DockWidgetClosable);

    auto* body = new QWidget(this);
    current_ = new QLabel(body);
    current_->setObjectName(QStringLiteral("explainCurrent"));
    current_->setWordWrap(true);
    // Script text can contain something like "<b>"; as plain text it shows as written and isn't
    // taken for markup.
    current_->setTextFormat(Qt::PlainText);
    current_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A screen reader reads a label's text as its name; the description says which it is.
    current_->setAccessibleDescription(explainCurrentDescription());
    error_ = new QLabel(body);
    error_->setObjectName(QStringLiteral("explainError"));
    error_->setWordWrap(true);
    error_->setTextFormat(Qt::PlainText);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->setStyleSheet(QStringLiteral("color: #c00000"));
    error_->setAccessibleDescription(explainErrorDescription());
    error_->hide();
    table_ = new QTableWidget(0, 2, body);
    table_->setObjectName(QStringLiteral("explainTable"));
    table_->setAccessibleName(explainPaneTitle());
    table_->setAccessibleDescription(explainTableDescription());
    table_->setHorizontalHeaderLabels({explainPartColumn(), explainTextColumn()});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(error_);
    layout->addWidget(current_);
    layout->addWidget(table_);
    setWidget(body);

    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(PauseMs);
    // A hidden pane does no work here. stale_ stays set, so the visibilityChanged handler below
    // catches up when the pane is shown.
    connect(pause_, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            explainNow();
            showCaret();
        }
    });
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown) {
            explainNow();
            showCaret();
        }
    });
    connect(script_, &TextArea::textChanged, this, [this] {
        // Set at once and not after the pause, so a hover or a help request in between already
        // explains the new text.
        stale_ = true;
        scheduleExplain();
    });
    connect(script_, &TextArea::cursorPositionChanged, this, [this] {
        if (isVisible())
            showCaret();
    });
    // Double-click a row: the caret to its part.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // showCaret stored the part's first column in this item, and shownLine_ is the line the
        // table was filled for; together they give the place to go to.
        const QTableWidgetItem* item = table_->item(row, 0);
        if (script_ && item)
            script_->goTo({shownLine_, item->data(Qt::UserRole).toInt()});
    });
    connect(script_, &TextArea::rested, this, &ExplainPane::dwell);
}

void ExplainPane::scheduleExplain() {
    pause_->start();
}

// Does its work only if the text or the command template has changed since the last time, so
// callers can call it freely before each lookup.
void ExplainPane::explainNow() {
    if (!script_)
        return;
    // Asked for on each call, because another template can change the explanation without any edit
    // of the script.
    const QString commandTemplate = template_();
    if (!stale_ && commandTemplate == explainedTemplate_)
        return;
    // Up to date now: a pause still running would only explain the same again.
    pause_->stop();
    stale_ = false;
    explainedTemplate_ = commandTemplate;
    const QByteArrayView bytes = script_->bytes();
    // A script over the limit isn't analysed. Its empty explanation leaves no parts to find and
    // hides the error label.
    tooBig_ = bytes.size() > ScriptLimit;
    const ExplainDialect dialect =
        tooBig_ ? ExplainDialect{} : explainDialect(commandTemplate, bytes);
    // False for a script that is too big, so that showCaret can tell the two reasons for having no
    // parts apart.
    noTool_ = !tooBig_ && dialect.tool == ExplainDialect::Tool::None;
    explanation_ = tooBig_ ? Explanation{} : scriptExplain(bytes, dialect);
    const auto& e = explanation_.error;
    error_->setText(e ? explainErrorMessage(e->line, e->column, e->explanation) : QString());
    error_->setVisible(e.has_value());
}

ExplainPane::Place ExplainPane::placeOf(qsizetype text) const {
    const long line = script_->lineAt(text);
    const qsizetype start = script_->lineStart(line);
    const qsizetype at = std::max(start, text);
    return {int(line) + 1, 1 + explainCharacters(script_->bytes().sliced(start, at - start))};
}

// Index of the part at place, or -1. Parts must be ordered by line, and first and last are both
// inclusive. A part that ends just left of the column is the second choice: with parts 2–4 and
// 5–5, column 5 gives the second part, but with 2–4 alone it gives that one, so a caret right
// after a part still finds it.
int ExplainPane::partAt(Place place) const {
    const auto& parts = explanation_.parts;
    auto it = std::lower_bound(parts.begin(), parts.end(), place.line,
                               [](const ExplainPart& p, int line) { return p.line < line; });
    int before = -1;
    for (; it != parts.end() && it->line == place.line; ++it) {
        if (it->first <= place.column && place.column <= it->last)
            return int(it - parts.begin());
        if (it->last == place.column - 1)
            before = int(it - parts.begin());
    }
    return before;
}

void ExplainPane::showCaret() {
    if (!script_)
        return;
    const TextArea::Place caret = script_->caretPlace();
    const Place place{int(caret.line), int(caret.column)};
    shownLine_ = place.line;
    const int found = partAt(place);
    // The two special cases come first: they also leave nothing to find, and would otherwise read
    // as a caret that merely stands on no part.
    if (tooBig_)
        current_->setText(explainTooBigMessage());
    else if (noTool_)
        current_->setText(explainNoLanguageMessage());
    else if (found < 0)
        current_->setText(explainNoPartMessage());
    else
        current_->setText(explainPartMessage(explanation_.parts[found].text,
                                             explanation_.parts[found].explanation));
    table_->setRowCount(0);
    const auto& parts = explanation_.parts;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].line != place.line)
            continue;
        // The row counts this line's parts while i counts those of the whole script, so the two
        // differ after the first lines.
        const int row = table_->rowCount();
        table_->insertRow(row);
        QTableWidgetItem* text = tableCell(parts[i].text);
        // The column travels with the cell for the double-click handler, which knows only the row.
        text->setData(Qt::UserRole, parts[i].first);
        table_->setItem(row, 0, text);
        table_->setItem(row, 1, tableCell(parts[i].explanation));
        if (i == found)
            table_->selectRow(row);
    }
    table_->resizeColumnToContents(0);
}

QString ExplainPane::current() const {
    return current_->text();
}

QString ExplainPane::error() const {
    return error_->text();
}

// Text for the tooltip at a byte position: the line's mark first, then the part's explanation on
// the next line, or whichever of them exists. A negative position gives an empty string.
QString ExplainPane::hoverText(long position) {
    if (!script_ || position < 0)
        return QString();
    explainNow();
    const Place place = placeOf(position);
    // Under the mouse only: not the part before it.
    const int found = partAt(place);
    QString text;
    // Drops partAt's second choice: for column 5 after part 2–4, last is 4, which is less than 5,
    // so nothing is explained there.
    if (found >= 0 && explanation_.parts[found].last >= place.column)
        text = explainPartMessage(explanation_.parts[found].text,
                                  explanation_.parts[found].explanation);
    // The marks stand on the first piece of their line.
    const long line = script_->shownLine(script_->lineAt(position));
    if (const QString mark = markMessage_ ? markMessage_(int(line)) : QString(); !mark.isEmpty())
        text = text.isEmpty() ? mark : mark + QLatin1Char('\n') + text;
    return text;
}

// Unlike the tooltip, this accepts the part just before the caret, so help also works right after
// typing a word.
QString ExplainPane::helpAtCaret() {
    if (!script_)
        return QString();
    explainNow();
    const TextArea::Place caret = script_->caretPlace();
    const int found = partAt({int(caret.line), int(caret.column)});
    return found < 0 ? QString() : explanation_.parts[found].help;
}

// hoverText returns an empty string when script_ is null, so script_ can be used once there is
// text to show.
void ExplainPane::dwell(qsizetype position, QPoint at) {
    const QString text = hoverText(position);
    if (!text.isEmpty())
        QToolTip::showText(script_->viewport()->mapToGlobal(at), text, script_);
}

} // namespace ruvex
