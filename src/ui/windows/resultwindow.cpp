/*
 * Builds the window for a run's result text, with a docked console for what the batch printed
 * besides and a status bar for the exit status, a note and the diff controls. A run arrives
 * through showRun, which fills the console and the status, while setResultNote says how the text
 * relates to the current script and dims it when stale. F8, the status bar's button and a failed
 * run with output open the same dock, whose visibility signal then sizes it once and scrolls it to
 * the end.
 */
#include "ui/windows/resultwindow.h"

#include "ui/messages.h"

#include "run/diagnostics.h"

#include "ui/editor/textarea.h"
#include "ui/views/diffview.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace ruvex {

namespace {

// Places are in twips, 15 to a pixel at 96 dpi, so the client area of 10440 by 7335 is 696 by 489
// pixels there. The path box ends at 120 + 270 = 390 twips, or 26 pixels, and textTop at 30 starts
// the text just below it.
TextWindowDesign resultDesign() {
    TextWindowDesign d;
    d.panel.caption = QStringLiteral("Ruvex リザルトファイル");
    d.panel.textName = QStringLiteral("結果");
    d.panel.place = QRectF(3060, 5445, 10440, 7335);
    d.panel.back = QColor(192, 255, 255);
    d.panel.ink = QColor(0, 0, 128);
    d.panel.pathBoxPlace = QRectF(2000, 120, 6000, 270);
    d.panel.editorPlace = QRectF(120, 480, 10215, 6015);
    d.panel.textTop = 30;
    d.pathLabel = QStringLiteral("リザルトファイル名");
    d.pathLabelPlace = QRectF(360, 120, 1575, 255);
    return d;
}

} // namespace

ResultWindow::ResultWindow(const Common& common, std::unique_ptr<DialogObject> dialog,
                           QWidget* parent)
    : TextWindow(common, std::move(dialog), resultDesign(), parent) {
    setObjectName(QStringLiteral("resultWindow"));

    consoleText_ = new TextArea(this);
    consoleText_->setObjectName(QStringLiteral("consoleText"));
    consoleText_->setAccessibleName(QStringLiteral("コンソール"));
    consoleText_->setReadOnly(true);
    consoleText_->setPlaceholder(QStringLiteral("(コンソール出力なし)"));
    console_ = new QDockWidget(QStringLiteral("コンソール"), this);
    console_->setObjectName(QStringLiteral("console"));
    console_->setFeatures(QDockWidget::DockWidgetClosable);
    console_->setAllowedAreas(Qt::BottomDockWidgetArea);
    console_->setWidget(consoleText_);
    // Mouse events of a scrolling area go to its viewport, so the filter sits there; eventFilter
    // compares against the same widget.
    consoleText_->viewport()->installEventFilter(this);
    addDockWidget(Qt::BottomDockWidgetArea, console_);
    console_->hide();
    // Opened the first time, the pane takes a few lines and leaves the result its room.
    connect(console_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && !consoleSized_) {
            consoleSized_ = true;
            // A quarter of the client height but at least 80 pixels: 489 gives 122, while 300
            // would give 75 and so takes 80. The flag set before keeps a height the user drags
            // later.
            resizeDocks({console_}, {std::max(80, client()->height() / 4)}, Qt::Vertical);
        }
        if (visible)
            consoleToEnd();
    });

    QAction* toggle = console_->toggleViewAction();
    toggle->setObjectName(QStringLiteral("consoleToggle"));
    toggle->setText(QStringLiteral("コンソール"));
    toggle->setToolTip(QStringLiteral("バッチがリダイレクトの外に出力した内容 (F8)"));
    toggle->setShortcut(QKeySequence(Qt::Key_F8));
    // Makes F8 work in this window; other windows get an action of their own from addConsoleKey.
    addAction(toggle);

    runStatus_ = new QLabel(this);
    runStatus_->setObjectName(QStringLiteral("runStatus"));
    consoleButton_ = new QToolButton(this);
    consoleButton_->setObjectName(QStringLiteral("consoleButton"));
    consoleButton_->setDefaultAction(toggle);
    consoleButton_->setAutoRaise(true);
    diffView_ = new DiffView(editor());
    auto* diffButton = new QToolButton(this);
    diffButton->setObjectName(QStringLiteral("diffButton"));
    diffButton->setDefaultAction(diffView_->toggle());
    diffButton->setAutoRaise(true);
    // The old texts of changed lines, folded away at will (a big diff): only while the diff shows.
    auto* beforeButton = new QToolButton(this);
    beforeButton->setObjectName(QStringLiteral("diffBeforeButton"));
    beforeButton->setDefaultAction(diffView_->beforeToggle());
    beforeButton->setAutoRaise(true);
    beforeButton->setVisible(false);
    connect(diffView_->toggle(), &QAction::toggled, beforeButton, &QToolButton::setVisible);
    resultNote_ = new QLabel(this);
    resultNote_->setObjectName(QStringLiteral("resultNote"));
    resultNote_->hide();
    statusBar()->addPermanentWidget(resultNote_);
    // A file opened here, or a new text, is no run's result.
    for (const PanelItem item : {PanelItem::Open, PanelItem::New})
        connect(action(item), &QAction::triggered, this, [this] {
            // setResultNote sets runResult_ to true even for an empty note, so the flag has to be
            // cleared after the call, not before.
            setResultNote(QString(), false);
            runResult_ = false;
        });
    // Permanent widgets stand in the order they are added and are not covered by messages: the
    // note, added above, comes first and the console button last.
    statusBar()->addPermanentWidget(diffView_->label());
    statusBar()->addPermanentWidget(beforeButton);
    statusBar()->addPermanentWidget(diffButton);
    statusBar()->addPermanentWidget(runStatus_);
    statusBar()->addPermanentWidget(consoleButton_);
    fitClientToDesign();
}

// A batch that never started changes nothing here: the console and the status keep what the run
// before left.
void ResultWindow::showRun(const RunOutcome& run, const QString& scriptPath,
                           const QString& objectPath) {
    const BatchOutcome& batch = run.batch;
    if (!batch.started)
        return;

    QByteArray console = workNamesShown(QByteArrayView(batch.console), shownScriptName(scriptPath),
                                        shownObjectName(objectPath));
    if (batch.consoleTruncated)
        console.prepend(QStringLiteral("(先頭を省略)\n").toUtf8());
    consoleText_->setBytes(console);
    if (consoleShown())
        consoleToEnd();

    // A stopped run has no exit status of its own to offer, so runExitStatus gives none for it.
    exitStatus_ = batch.stopped ? std::nullopt : std::optional<int>(batch.exitStatus);
    // Whether there was output is asked of the raw batch bytes, not of the text in the pane with
    // its added first line.
    runStatus_->setText(
        runStatusMessage(batch.stopped, batch.exitStatus, !batch.console.isEmpty()));

    // A failed run that said why shows it at once.
    if (batch.exitStatus != 0 && !batch.console.isEmpty())
        console_->show();
}

// Call it after each run, with an empty note when the result is current: it also marks the text as
// a run's result. The colours are set again only when stale changes.
void ResultWindow::setResultNote(const QString& note, bool stale) {
    runResult_ = true;
    resultNote_->setText(note);
    resultNote_->setVisible(!note.isEmpty());
    if (stale_ != stale)
        dimText(stale);
    stale_ = stale;
}

QString ResultWindow::resultNote() const {
    return resultNote_->text();
}

void ResultWindow::dimText(bool dimmed) {
    // The result has no lexer: its text is the default style's, which every style starts from.
    TextArea* area = editor();
    const QColor ink = dimmed ? palette().color(QPalette::Disabled, QPalette::Text)
                              : palette().color(QPalette::Active, QPalette::Text);
    for (const int style : {TextArea::DefaultStyle, 0})
        area->setStyleForeground(style, ink);
}

// The timer's context object is consoleText_, so the call is dropped if the text area is gone by
// then.
void ResultWindow::consoleToEnd() {
    // Once the pane has its size from the layout: only then is its end known.
    QTimer::singleShot(0, consoleText_, [this] { consoleText_->goToEnd(); });
}

// Call it once for each window, and not for this one: a second F8 action in the same window would
// make the key ambiguous, and Qt then triggers neither.
void ResultWindow::addConsoleKey(QWidget* window) {
    auto* key = new QAction(window);
    key->setObjectName(QStringLiteral("consoleKey"));
    key->setShortcut(QKeySequence(Qt::Key_F8));
    window->addAction(key);
    connect(key, &QAction::triggered, this, [this] {
        const bool open = !consoleShown();
        console_->setVisible(open);
        if (open)
            raise(); // the pane is seen, the focus stays where the user is
    });
}

bool ResultWindow::eventFilter(QObject* watched, QEvent* event) {
    // The click has placed the cursor by the time the button is released.
    if (watched == consoleText_->viewport() && event->type() == QEvent::MouseButtonRelease &&
        !consoleText_->hasSelectedText()) {
        emit consoleLineClicked(int(consoleText_->caretPlace().line - 1));
    }
    return TextWindow::eventFilter(watched, event);
}

QString ResultWindow::runStatus() const {
    return runStatus_->text();
}

QString ResultWindow::consoleText() const {
    return QString::fromUtf8(consoleText_->bytes());
}

bool ResultWindow::consoleShown() const {
    // Asks about the pane relative to this window, so an open console counts as shown even while
    // the window itself is hidden.
    return console_->isVisibleTo(this);
}

QAction* ResultWindow::consoleToggle() const {
    return console_->toggleViewAction();
}

} // namespace ruvex
