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

// A work file's name as a command line takes it: single-quoted, since the shell would expand
// the "$$" of "Script.$$$".
QByteArray workFileArgument(const char* name);

// Whether the template's first word is the tool (the views built on a tool's own output).
bool templateRuns(const QString& commandTemplate, QLatin1StringView tool);
// The template with options right after its first word, the tool, which templateRuns found:
// "sed -f scr obj" with "--debug" gives "sed --debug -f scr obj".
QString templateWithOptions(const QString& commandTemplate, QLatin1StringView tool,
                            const QString& options);

// Expands "scr", "obj", "res" (work file names, single-quoted, since the shell would expand the
// "$$" of "Script.$$$") and then "com" (the script's first line, byte for byte) in the template.
QByteArray commandLineMake(const QString& commandTemplate, QByteArrayView script);

// What a template's "scr", "obj" and "res" stand for, as the command line's words.
struct CommandWords {
    QByteArray script;
    QByteArray object;
    QByteArray result;
};
// The same expansion with other words (a chain's steps read and write pipes).
QByteArray commandLineMake(const QString& commandTemplate, QByteArrayView script,
                           const CommandWords& words);

} // namespace ruvex
