#pragma once

#include <QByteArrayView>
#include <QString>

namespace ruvex {

// What keeps an auto-run from doing what the user did not ask for: the script runs on every
// pause in typing, half-typed.
enum class AutoRunGuard {
    Sandboxed,   // sed or gawk, run with --sandbox: no file written, no command run
    ReadsOnly,   // grep only reads
    Allowed,     // another tool, which the user lets auto-run for this language
    ShellSyntax, // "com" would put shell syntax of the script's first line into the command
    NotAllowed,  // another tool, not allowed: F5 runs it
};

struct AutoRunPlan {
    AutoRunGuard guard = AutoRunGuard::NotAllowed;
    QString commandTemplate; // the template an auto-run runs; empty unless it runs
    bool runs() const { return !commandTemplate.isEmpty(); }
};

// The auto-run of a language's template over the script; allowed: the user lets this language
// auto-run whatever its tool.
AutoRunPlan autoRunPlan(const QString& commandTemplate, QByteArrayView script, bool allowed);

// Whether the line, put unquoted into a shell command, does more than give words: operators,
// redirections, command substitution, variables, a comment, an open quote.
bool isShellSyntax(QByteArrayView line);

} // namespace ruvex
