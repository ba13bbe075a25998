#pragma once

#include <QString>

namespace ruvex {

// Every occurrence of find (not empty) replaced by repl, left to right; the search goes on
// after the inserted text, so it always ends, in time linear in the result.
QString strReplace(const QString& text, const QString& find, const QString& repl);

// The text up to its first CR LF.
QString firstScriptLine(const QString& scriptText);

// Expands "scr", "obj", "res" (work file names, single-quoted, since the shell would expand the
// "$$" of "Script.$$$") and then "com" (the script's first line, verbatim) in the template.
QString commandLineMake(const QString& commandTemplate, const QString& scriptText);

} // namespace ruvex
