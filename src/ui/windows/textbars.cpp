/*
 * Puts a find bar and a go-to-line bar into one tool bar at the foot of a main window, and a caret
 * label into its status bar. The two bars signal when they want to be seen, and the shared tool
 * bar follows. Caret moves pass through a pending flag and a zero timer to showCaret.
 */
#include "ui/windows/textbars.h"

#include "ui/commands/findbar.h"
#include "ui/commands/gotolinebar.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace ruvex {

TextBars::TextBars(QMainWindow* window, TextArea* area) : QObject(window), area_(area) {
    bar_ = new QToolBar(window);
    bar_->setObjectName(QStringLiteral("findToolBar"));
    bar_->setMovable(false);
    bar_->setFloatable(false);
    bar_->toggleViewAction()->setVisible(false);
    findBar_ = new FindBar(area, bar_);
    goToBar_ = new GoToLineBar(area, bar_);
    bar_->addWidget(findBar_)->setObjectName(QStringLiteral("findBarItem"));
    bar_->addWidget(goToBar_)->setObjectName(QStringLiteral("goToBarItem"));
    window->addToolBar(Qt::BottomToolBarArea, bar_);
    bar_->hide();
    // One bar at a time: the other hides as one shows.
    connect(findBar_, &FindBar::visibilityWanted, this, [this](bool shown) {
        if (shown)
            goToBar_->hide();
        bar_->setVisible(shown);
    });
    connect(goToBar_, &GoToLineBar::visibilityWanted, this, [this](bool shown) {
        if (shown)
            findBar_->hide();
        bar_->setVisible(shown);
    });

    caretLabel_ = new QLabel(window);
    caretLabel_->setObjectName(QStringLiteral("caretLabel"));
    window->statusBar()->addPermanentWidget(caretLabel_);
    // Told once the event loop comes round: a burst of moves counts the line once.
    connect(area_, &TextArea::cursorPositionChanged, this, [this] {
        if (caretPending_)
            return;
        caretPending_ = true;
        QTimer::singleShot(0, this, &TextBars::showCaret);
    });
    // Filled in directly, so the label has text before the caret first moves.
    showCaret();
}

void TextBars::setLineNumbers(bool shown) {
    if (lineNumbers_) {
        // Checking the item would otherwise emit its toggled signal and look like the user's
        // choice. Without an item the numbers still switch.
        const QSignalBlocker quiet(lineNumbers_);
        lineNumbers_->setChecked(shown);
    }
    area_->setLineNumbersShown(shown);
}

void TextBars::lineNumbersChosen(bool shown) {
    area_->setLineNumbersShown(shown);
    emit lineNumbersToggled(shown);
}

void TextBars::showCaret() {
    // Cleared so that the next move queues a new update; left set, the label would stop following
    // the caret.
    caretPending_ = false;
    const TextArea::Place place = area_->caretPlace();
    caretLabel_->setText(caretPlaceText(place.line, place.column));
}

} // namespace ruvex
