#pragma once

// The editing component inside a text area: the editor's own parts (marks, lexers, the
// interface for assistive tools) and its tests reach it here; nothing above the editor does.
#include <Qsci/qsciscintilla.h>

namespace ruvex {

class TextArea;

// Fills its text area and has its focus. Its positions and lines are the buffer's, the view's
// breaks counted; the area turns the text's into them.
class TextAreaComponent : public QsciScintilla {
    Q_OBJECT
public:
    explicit TextAreaComponent(TextArea* area);

    TextArea* area() const { return area_; }

    // The component's own menu and keys edit as the area does (quietEdit).
    void undo() override;
    void redo() override;
    void cut() override;
    void paste() override;

    // The component's own edits, for the area.
    void componentUndo() { QsciScintilla::undo(); }
    void componentRedo() { QsciScintilla::redo(); }
    void componentCut() { QsciScintilla::cut(); }
    void componentPaste() { QsciScintilla::paste(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The component's own menu in the captions of the panel's 編集 menu, unless the area asks
    // for its own (Qt::CustomContextMenu: the area tells customContextMenuRequested).
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Typing in a big text: see TextArea::quietEdit.
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // The selection copied, cut or dragged is the text's bytes, never a break of the view.
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

private:
    TextArea* area_;
};

// The component of a text area.
TextAreaComponent* componentOf(const TextArea& area);

} // namespace ruvex
