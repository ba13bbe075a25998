#pragma once

#include <QObject>

class QAction;
class QLabel;
class QMainWindow;
class QToolBar;

namespace ruvex {

class FindBar;
class GoToLineBar;
class TextArea;

// What a window adds around its text area for finding and placing: the find and go-to bars at
// the window's foot, what the 編集 menu's line numbers item does, and the caret's place in the
// status bar. The items themselves are rows of the window's menu table.
class TextBars : public QObject {
    Q_OBJECT
public:
    TextBars(QMainWindow* window, TextArea* area);

    FindBar* findBar() const { return findBar_; }
    GoToLineBar* goToBar() const { return goToBar_; }
    QLabel* caretLabel() const { return caretLabel_; }
    QAction* lineNumbersAction() const { return lineNumbers_; }
    // The window's 行番号 item, which setLineNumbers checks.
    void setLineNumbersAction(QAction* item) { lineNumbers_ = item; }
    // The item checked and the numbers shown, without telling lineNumbersToggled.
    void setLineNumbers(bool shown);
    // The user toggled 行番号: the numbers shown or hidden, and told.
    void lineNumbersChosen(bool shown);

signals:
    // The user toggled 行番号.
    void lineNumbersToggled(bool shown);

private:
    void showCaret();

    TextArea* area_;
    QToolBar* bar_;
    FindBar* findBar_;
    GoToLineBar* goToBar_;
    QLabel* caretLabel_;
    QAction* lineNumbers_ = nullptr;
    bool caretPending_ = false;
};

} // namespace ruvex
