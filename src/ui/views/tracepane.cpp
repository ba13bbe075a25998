/*
 * Lists the steps of a sed trace and marks, for the current one, its command's line in the script
 * and its input line in the object. showTrace fills steps_, programLines_ and the table together,
 * so a table row is also an index into steps_. Buttons, keys and clicks on a row all come to
 * setStep, which moves the marks. clearTrace empties everything and must run before another trace
 * is put in.
 */
#include "ui/views/tracepane.h"

#include "ui/editor/textarea.h"
#include "ui/views/tablecell.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ruvex {

namespace {

// Marker numbers belong to one text area, so the script and the object each have their own.
int defineMarker(TextArea* area) {
    const int marker = area->defineLineMarker();
    area->setMarkerBackgroundColor(QColor(200, 220, 255), marker);
    return marker;
}

} // namespace

TracePane::TracePane(TextArea* script, QWidget* parent)
    : QDockWidget(QStringLiteral("ステップ実行"), parent), script_(script) {
    setObjectName(QStringLiteral("tracePane"));
    setFeatures(QDockWidget::DockWidgetClosable);
    scriptMarker_ = defineMarker(script_);

    auto* body = new QWidget(this);
    table_ = new QTableWidget(0, 5, body);
    table_->setObjectName(QStringLiteral("traceTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("入力行"), QStringLiteral("コマンド"),
                                       QStringLiteral("パターンスペース"),
                                       QStringLiteral("ホールドスペース"), QStringLiteral("出力")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each column as wide as what it holds, up to a limit, and the user may widen it.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    summary_ = new QLabel(body);
    summary_->setObjectName(QStringLiteral("traceSummary"));
    back_ = new QPushButton(QStringLiteral("◀ 前へ"), body);
    back_->setObjectName(QStringLiteral("traceBack"));
    forward_ = new QPushButton(QStringLiteral("次へ ▶"), body);
    forward_->setObjectName(QStringLiteral("traceForward"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addWidget(summary_, 1);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(buttons);
    layout->addWidget(table_);
    setWidget(body);

    connect(back_, &QPushButton::clicked, this, &TracePane::stepBack);
    connect(forward_, &QPushButton::clicked, this, &TracePane::stepForward);
    auto* forwardKey = new QAction(this);
    forwardKey->setShortcut(QKeySequence(Qt::Key_F10));
    forwardKey->setShortcutContext(Qt::WindowShortcut);
    connect(forwardKey, &QAction::triggered, this, &TracePane::stepForward);
    auto* backKey = new QAction(this);
    backKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    backKey->setShortcutContext(Qt::WindowShortcut);
    connect(backKey, &QAction::triggered, this, &TracePane::stepBack);
    // The keys are added to the parent, so they work with the focus in the script or elsewhere in
    // its window, not just in the pane. The parent must not be null.
    parent->addAction(forwardKey);
    parent->addAction(backKey);
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) { setStep(row); });
    // Closing the pane takes its marks away.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // The signal also tells of a pane that went behind another tab, which is still visible to
        // isVisible; its trace is kept.
        if (!visible && !isVisible())
            clearTrace();
    });
}

// Until this is called object_ is null, and mark then does nothing for the object.
void TracePane::setObjectArea(TextArea* object) {
    object_ = object;
    objectMarker_ = defineMarker(object_);
}

void TracePane::showTrace(const SedTrace& trace, QByteArrayView script, bool cut) {
    clearTrace();
    steps_ = trace.steps;
    // Gives the script line for each command of the program as sed printed it; setStep looks a
    // step's programIndex up here.
    programLines_ = sedProgramMap(trace.program, script);
    table_->setRowCount(static_cast<int>(steps_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const SedStep& s = steps_[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, tableCell(QByteArray::number(s.inputLine)));
        // A command's pattern is escaped as the spaces are, its replacement or text is not.
        table_->setItem(
            row, 1,
            tableCell(s.cycleEnd ? QStringLiteral("（サイクル終了）") : sedSpaceText(s.command)));
        table_->setItem(row, 2, tableCell(sedSpaceText(s.pattern)));
        table_->setItem(row, 3, tableCell(sedSpaceText(s.hold)));
        // The line end that closes the output is dropped and those inside are shown as a sign:
        // "a\nb\n" becomes "a ⏎ b", so the row stays one line high.
        QString printed = QString::fromUtf8(s.output);
        if (printed.endsWith(u'\n'))
            printed.chop(1);
        table_->setItem(row, 4, tableCell(printed.replace(u'\n', QStringLiteral(" ⏎ "))));
    }
    table_->resizeColumnsToContents();
    constexpr int WidestColumn = 360; // the rest of a long space is in its tooltip
    // Only too wide columns are narrowed; the others keep the width fitted to their contents.
    for (int column = 0; column < table_->columnCount(); ++column)
        table_->setColumnWidth(column, std::min(table_->columnWidth(column), WidestColumn));
    QString text = QStringLiteral("%1 ステップ").arg(steps_.size());
    if (cut)
        text += QStringLiteral("・先頭 %1 行のみ").arg(TraceLineLimit);
    summary_->setText(text);
    show();
    raise();
    // Selects the first step, which also sets the marks and the buttons; an empty trace has no
    // step to select.
    if (!steps_.empty())
        setStep(0);
}

void TracePane::clearTrace() {
    // Emptied before the table, whose signal for the lost current cell calls setStep: with no
    // steps left, that returns at once and marks nothing.
    steps_.clear();
    programLines_.clear();
    table_->setRowCount(0);
    summary_->clear();
    // Every change of the texts clears the trace, and taking a marker off looks over every line
    // of the text (15 million in 1 GB): only a mark that stands is taken off.
    if (scriptLine_ >= 0)
        mark(script_, scriptMarker_, -1);
    if (objectLine_ >= 0)
        mark(object_, objectMarker_, -1);
    scriptLine_ = objectLine_ = -1;
}

// The table's current row is the only record of the step; it is -1 when there is none.
int TracePane::step() const {
    return table_->currentRow();
}

int TracePane::stepCount() const {
    return static_cast<int>(steps_.size());
}

// A step out of range is ignored, -1 included. A step that is not yet the current row only moves
// the table there, and the signal calls this again to do the marking, so the marks are set once
// whether the change came from a key or from a click.
void TracePane::setStep(int step) {
    if (step < 0 || step >= stepCount())
        return;
    if (table_->currentRow() != step) {
        table_->setCurrentCell(step, 1); // comes back here through currentCellChanged
        return;
    }
    const SedStep& s = steps_[static_cast<std::size_t>(step)];
    // A step without a command of the program has a negative programIndex; -1 then takes the
    // script's mark off and sets none.
    scriptLine_ =
        s.programIndex >= 0 ? programLines_[static_cast<std::size_t>(s.programIndex)] : -1;
    objectLine_ = static_cast<int>(s.inputLine) - 1;
    mark(script_, scriptMarker_, scriptLine_);
    mark(object_, objectMarker_, objectLine_);
    // The buttons are off at the ends: with 3 steps, back at step 0 and forward at step 2.
    back_->setEnabled(step > 0);
    forward_->setEnabled(step + 1 < stepCount());
}

QString TracePane::summary() const {
    return summary_->text();
}

// Keeps at most one line marked by taking the old mark off first. A negative line only takes it
// off, without scrolling.
void TracePane::mark(TextArea* area, int marker, int line) {
    if (!area)
        return;
    area->markerDeleteAll(marker);
    if (line < 0)
        return;
    area->markLine(line, marker);
    area->scrollToLine(line);
}

} // namespace ruvex
