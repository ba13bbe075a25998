#pragma once

#include <QObject>

class QAction;
class QLineEdit;
class QWidget;

namespace ruvex {

class TextArea;

// The text control an edit command works on: the focused line edit (a combo box counts by
// its edit field) or text area. A push button or nothing focused gives neither, and the
// commands then do nothing.
struct EditTarget {
    QLineEdit* line = nullptr;
    TextArea* area = nullptr;
    bool isNull() const { return !line && !area; }
};
EditTarget editTargetOf(QWidget* focused);

void editCopy(EditTarget target);
void editCut(EditTarget target);
void editPaste(EditTarget target);
void editDelete(EditTarget target);
// Selects from 0 as many characters as `length`, no further than the control's own text.
void editSelectAll(EditTarget target, qsizetype length);
// The control's own undo history; a read-only control is never changed.
void editUndo(EditTarget target);
void editRedo(EditTarget target);

// Text boxes take Ctrl+C, Del and the like for themselves before the window's shortcuts see
// them. This filter, installed on a window's text controls, refuses the override for every
// shortcut of the window's enabled actions, so that the menu command runs instead.
class ShortcutClaim : public QObject {
    Q_OBJECT
public:
    explicit ShortcutClaim(QWidget* window);
    void watch(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

} // namespace ruvex
