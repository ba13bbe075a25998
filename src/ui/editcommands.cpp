/*
 * Carries out copy, cut, paste, delete and select all on the focused text control, and lets the
 * window's shortcuts win over that control's own keys. editTargetOf() sorts the focused widget
 * into a single-line or a multi-line target, and the edit functions work on that target, mostly
 * through shared helpers that hide the difference. replaceSelection() holds the read-only check,
 * so cut, paste and delete have none of their own.
 */
#include "ui/editcommands.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>

namespace ruvex {

// A combo box stands for its line edit; one that is not editable has none, so target.line is then
// null.
EditTarget editTargetOf(QWidget* focused) {
    EditTarget target;
    if (auto* combo = qobject_cast<QComboBox*>(focused))
        target.line = combo->lineEdit();
    else if (auto* line = qobject_cast<QLineEdit*>(focused))
        target.line = line;
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focused))
        target.plain = plain;
    return target;
}

namespace {

QString selectedText(EditTarget target) {
    if (target.line)
        return target.line->selectedText();
    // QTextCursor::selectedText() puts U+2029 between paragraphs; the clipboard gets line feeds
    // instead.
    if (target.plain)
        return target.plain->textCursor().selectedText().replace(QChar::ParagraphSeparator,
                                                                 QLatin1Char('\n'));
    return {};
}

// Replaces the selection (or inserts at the caret when nothing is selected). A read-only
// control (the result window's console pane) is never changed.
void replaceSelection(EditTarget target, const QString& text) {
    if ((target.line && target.line->isReadOnly()) || (target.plain && target.plain->isReadOnly()))
        return;
    if (target.line) {
        target.line->insert(text);
    } else if (target.plain && text.isEmpty()) {
        // textCursor() gives a copy, so the cursor is set back on the control after the removal.
        QTextCursor cursor = target.plain->textCursor();
        cursor.removeSelectedText();
        target.plain->setTextCursor(cursor);
    } else if (target.plain) {
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        target.plain->insertPlainText(plain);
    }
}

bool hasSelection(EditTarget target) {
    if (target.line)
        return target.line->hasSelectedText();
    if (target.plain)
        return target.plain->textCursor().hasSelection();
    return false;
}

} // namespace

void editCopy(EditTarget target) {
    if (target.isNull())
        return;
    QGuiApplication::clipboard()->setText(selectedText(target));
}

// In a read-only control this still copies, and replaceSelection() then leaves the text alone.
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
    } else if (target.plain) {
        QTextCursor cursor = target.plain->textCursor();
        // characterCount() includes the final paragraph separator: for "abc" it is 4, so the last
        // position is 3 and a length of 10 is cut to 3.
        const qsizetype end = target.plain->document()->characterCount() - 1;
        cursor.setPosition(0);
        cursor.setPosition(static_cast<int>(qBound<qsizetype>(0, length, end)),
                           QTextCursor::KeepAnchor);
        target.plain->setTextCursor(cursor);
    }
}

ShortcutClaim::ShortcutClaim(QWidget* window) : QObject(window), window_(window) {}

void ShortcutClaim::watch(QWidget* control) {
    control->installEventFilter(this);
}

// Qt sends ShortcutOverride to the focused control before it looks up shortcuts, and a control
// that accepts it gets the key as plain input. Returning true for a key that an enabled action of
// the window uses keeps the event from the control; for other keys the control decides as usual.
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
