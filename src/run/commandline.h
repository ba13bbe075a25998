#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ruvex {

// Every occurrence of find (not empty) replaced by repl, left to right; the search goes on
// after the inserted text, so it always ends, in time linear in the result.
QByteArray strReplace(QByteArrayView text, QByteArrayView find, QByteArrayView repl);

// The script's bytes up to its first line end (LF, CR LF or a lone CR).
QByteArrayView firstScriptLine(QByteArrayView script);

// Expands "scr", "obj", "res" (work file names, single-quoted, since the shell would expand the
// "$$" of "Script.$$$") and then "com" (the script's first line, byte for byte) in the template.
QByteArray commandLineMake(const QString& commandTemplate, QByteArrayView script);

} // namespace ruvex
