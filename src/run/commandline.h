#pragma once

#include <QString>

namespace ruvex {

// How the work file names are written into the command line: bare for cmd.exe, single-quoted
// for a POSIX shell (which would expand the "$$" in "Script.$$$").
enum class ShellKind { Posix, Cmd };

#ifdef Q_OS_WIN
inline constexpr ShellKind NativeShell = ShellKind::Cmd;
#else
inline constexpr ShellKind NativeShell = ShellKind::Posix;
#endif

// Every occurrence of find (not empty) replaced by repl, left to right; the search goes on
// after the inserted text, so it always ends, in time linear in the result.
QString StrReplace(const QString& text, const QString& find, const QString& repl);

// The text up to its first CR LF.
QString FirstScriptLine(const QString& scriptText);

// Expands "scr", "obj", "res" (work file names) and then "com" (the script's first line,
// verbatim) in the template.
QString CommandLineMake(const QString& commandTemplate, const QString& scriptText,
                        ShellKind shell = NativeShell);

} // namespace ruvex
