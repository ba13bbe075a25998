#pragma once

#include <QByteArrayView>
#include <QString>

class QAccessibleEvent;

namespace ruvex {

// The text areas' interface for assistive tools, installed once (the first text area does it).
// While no tool listens it answers as a plain widget and follows nothing. Once one does, it
// answers with the text, the caret and the selection in the text's terms (the view's breaks of
// long lines are not counted) and tells each change: offsets in UTF-16 units, as Qt's own text
// widgets give them, found through the component's line character index and the bytes of one
// line, never counted from the text's start.
void textAreaAccessibleInstall();
// Where the areas' events go: the platform's bridge, unless a test takes them (null: the bridge).
void textAreaAccessibleEventsTo(void (*sink)(QAccessibleEvent*));

// The text a tool is given for bytes of a text area: each character as the editing component
// counts it, an invalid byte (or a non-character) one U+FFFD; NUL bytes kept.
QString accessibleText(QByteArrayView bytes);

} // namespace ruvex
