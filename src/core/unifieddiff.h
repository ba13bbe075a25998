#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace ruvex {

// The bytes as a line anyone can read, every byte told apart: printable ASCII and whole UTF-8
// characters as they are, a backslash doubled, tab and CR as \t and \r, any other control byte,
// DEL, a C1 control and a byte that is no part of a UTF-8 character as \xNN.
QByteArray bytesEscaped(QByteArrayView bytes);

// The length of the well-formed, printable (not a C1 control) UTF-8 character of two to four
// bytes that the bytes start with; 0 when they start with none.
int printableUtf8Length(QByteArrayView bytes);

// GNU diff -u's text of the changes from one text to the other: the two labels, then hunks of
// three lines' context, each line escaped (bytesEscaped, lines split at LF only, so a CR LF line
// shows its \r), a missing final line end said as "\ No newline at end of file". At most
// maxLines lines: a longer diff keeps its first maxLines - 1 and says how many were left out.
// Empty when the texts are equal.
QByteArray unifiedDiff(QByteArrayView from, QByteArrayView to, QByteArrayView fromLabel,
                       QByteArrayView toLabel, int maxLines);

} // namespace ruvex
