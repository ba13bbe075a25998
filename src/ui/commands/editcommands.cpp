#include "ui/commands/editcommands.h"

#include "ui/editor/textarea.h"
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace ruvex {

EditTarget editTargetOf(QWidget* focused) {
    EditTarget target;
    if (auto* combo = qobject_cast<QComboBox*>(focused))
        target.line = combo->lineEdit();
    else if (auto* line = qobject_cast<QLineEdit*>(focused))
        target.line = line;
    else if (TextArea* area = TextArea::of(focused))
        target.area = area;
    return target;
}

namespace {

QString selectedText(EditTarget target) {
    if (target.line)
        return target.line->selectedText();
    // The text's own bytes: a long line's breaks of the view stay out.
    if (target.area)
        return QString::fromUtf8(target.area->selectedBytes());
    return {};
}

// Replaces the selection (or inserts at the caret when nothing is selected). A read-only
// control (the result window's console pane) is never changed.
void replaceSelection(EditTarget target, const QString& text) {
    if ((target.line && target.line->isReadOnly()) || (target.area && target.area->isReadOnly()))
        return;
    if (target.line) {
        target.line->insert(text);
    } else if (target.area && text.isEmpty()) {
        target.area->removeSelectedText();
    } else if (target.area) {
        // Scintilla's own paste gives the line ends the text's own style, as typed ones get.
        target.area->paste();
    }
}

bool hasSelection(EditTarget target) {
    if (target.line)
        return target.line->hasSelectedText();
    if (target.area)
        return target.area->hasSelectedText();
    return false;
}

} // namespace

void editCopy(EditTarget target) {
    if (target.isNull())
        return;
    QGuiApplication::clipboard()->setText(selectedText(target));
}

void editCut(EditTarget target) {
    if (target.isNull())
        return;
    QGuiApplication::clipboard()->setText(selectedText(target));
    if (hasSelection(target))
        replaceSelection(target, QString());
}

void editPaste(EditTarget target) {
    if (target.isNull())
        return;
    replaceSelection(target, QGuiApplication::clipboard()->text());
}

void editDelete(EditTarget target) {
    // Only the selection goes: with nothing selected, nothing is removed.
    if (hasSelection(target))
        replaceSelection(target, QString());
}

void editSelectAll(EditTarget target, qsizetype length) {
    if (target.line) {
        const qsizetype n = qBound<qsizetype>(0, length, target.line->text().size());
        target.line->setSelection(0, static_cast<int>(n));
        if (n == 0)
            target.line->setCursorPosition(0);
    } else if (target.area) {
        // The count never falls short of the area's characters: the whole text is selected.
        target.area->selectCharacters(length);
    }
}

void editUndo(EditTarget target) {
    if (target.line && !target.line->isReadOnly())
        target.line->undo();
    else if (target.area && !target.area->isReadOnly())
        target.area->undo();
}

void editRedo(EditTarget target) {
    if (target.line && !target.line->isReadOnly())
        target.line->redo();
    else if (target.area && !target.area->isReadOnly())
        target.area->redo();
}

ShortcutClaim::ShortcutClaim(QWidget* window) : QObject(window), window_(window) {}

void ShortcutClaim::watch(QWidget* control) {
    // The key goes to the widget that takes the focus for the control (a text area's component).
    while (control->focusProxy())
        control = control->focusProxy();
    control->installEventFilter(this);
}

bool ShortcutClaim::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* action : window_->findChildren<QAction*>()) {
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& shortcut : action->shortcuts()) {
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch) {
                // Left unaccepted, the key goes to the window's shortcut map.
                event->ignore();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ruvex
