#pragma once

#include <QObject>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;

namespace ruvex {

class FindBar;
class GoToLineBar;
class TextArea;

// What a window adds around its text area for finding and placing: the find and go-to bars at
// the window's foot, their items in the 編集 menu, the line numbers item and the caret's place in
// the status bar.
class TextBars : public QObject {
    Q_OBJECT
public:
    TextBars(QMainWindow* window, TextArea* area, QMenu* edit, QAction* afterWrap);

    FindBar* findBar() const { return findBar_; }
    GoToLineBar* goToBar() const { return goToBar_; }
    QLabel* caretLabel() const { return caretLabel_; }
    QAction* lineNumbersAction() const { return lineNumbers_; }
    // The item checked and the numbers shown, without telling lineNumbersToggled.
    void setLineNumbers(bool shown);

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
    QAction* lineNumbers_;
    bool caretPending_ = false;
};

} // namespace ruvex
