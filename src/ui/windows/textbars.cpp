/*
 * Builds one bottom toolbar shared by the find bar and the go-to bar, the menu items that drive
 * them, the line numbers item and a status bar label for the caret. The constructor wires it all:
 * a menu item calls a slot of its bar, and the bar's visibilityWanted then decides whether the
 * toolbar shows. Line numbers change either through the checkable item, which emits
 * lineNumbersToggled, or through setLineNumbers, which stays silent. Caret moves reach the label
 * by way of showCaret, with caretPending_ holding back repeats.
 */
#include "ui/windows/textbars.h"

#include "ui/commands/findbar.h"
#include "ui/commands/gotolinebar.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace ruvex {

namespace {

// With before null, insertAction appends, so such calls leave the items in the order they are
// written. The menu is the action's parent and deletes it.
QAction* item(QMenu* menu, QAction* before, const char* name, const char* caption,
              const QKeySequence& shortcut = {}) {
    auto* action = new QAction(QString::fromUtf8(caption), menu);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    menu->insertAction(before, action);
    return action;
}

} // namespace

TextBars::TextBars(QMainWindow* window, TextArea* area, QMenu* edit, QAction* afterWrap)
    : QObject(window), area_(area) {
    bar_ = new QToolBar(window);
    bar_->setObjectName(QStringLiteral("findToolBar"));
    bar_->setMovable(false);
    bar_->setFloatable(false);
    // A main window's context menu lists its toolbars by this action; hidden, it gives the user no
    // second way to show an empty bar.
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
        // Set after the other bar is hidden, so the toolbar ends in the state this bar asked for.
        bar_->setVisible(shown);
    });
    connect(goToBar_, &GoToLineBar::visibilityWanted, this, [this](bool shown) {
        if (shown)
            findBar_->hide();
        bar_->setVisible(shown);
    });

    lineNumbers_ = item(edit, afterWrap, "lineNumbersAction", "行番号 (&L)");
    lineNumbers_->setCheckable(true);
    // toggled fires for setChecked in code as well as for a click.
    connect(lineNumbers_, &QAction::toggled, this, [this](bool on) {
        area_->setLineNumbersShown(on);
        emit lineNumbersToggled(on);
    });

    edit->addSeparator()->setObjectName(QStringLiteral("findSeparator"));
    connect(item(edit, nullptr, "findAction", "検索 (&F)...", QKeySequence(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, findBar_, &FindBar::showFind);
    connect(item(edit, nullptr, "findNextAction", "次を検索 (&N)", QKeySequence(Qt::Key_F3)),
            &QAction::triggered, findBar_, &FindBar::findNext);
    connect(item(edit, nullptr, "findPreviousAction", "前を検索 (&P)",
                 QKeySequence(Qt::SHIFT | Qt::Key_F3)),
            &QAction::triggered, findBar_, &FindBar::findPrevious);
    connect(
        item(edit, nullptr, "replaceAction", "置換 (&R)...", QKeySequence(Qt::CTRL | Qt::Key_H)),
        &QAction::triggered, findBar_, &FindBar::showReplace);
    connect(item(edit, nullptr, "goToLineAction", "行へ移動 (&G)...",
                 QKeySequence(Qt::CTRL | Qt::Key_G)),
            &QAction::triggered, goToBar_, &GoToLineBar::showBar);

    caretLabel_ = new QLabel(window);
    caretLabel_->setObjectName(QStringLiteral("caretLabel"));
    window->statusBar()->addPermanentWidget(caretLabel_);
    // Told once the event loop comes round: a burst of moves counts the line once.
    connect(area_, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (caretPending_)
            return;
        // Stays set until showCaret runs, so ten moves in one event start one timer, and the label
        // reads only the final place.
        caretPending_ = true;
        QTimer::singleShot(0, this, &TextBars::showCaret);
    });
    showCaret();
}

void TextBars::setLineNumbers(bool shown) {
    // With toggled blocked the constructor's lambda does not run, so the text area has to be told
    // directly below.
    const QSignalBlocker quiet(lineNumbers_);
    lineNumbers_->setChecked(shown);
    area_->setLineNumbersShown(shown);
}

void TextBars::showCaret() {
    caretPending_ = false;
    const TextArea::Place place = area_->caretPlace();
    caretLabel_->setText(caretPlaceText(place.line, place.column));
}

} // namespace ruvex
