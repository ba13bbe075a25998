#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace ruvex {

// What keeps an auto-run from doing what the user did not ask for: the script runs on every
// pause in typing, half-typed.
enum class AutoRunGuard {
    Sandboxed,   // sed or gawk, run with --sandbox: no file written, no command run
    ReadsOnly,   // grep, given only harmless options: it reads the object alone
    Allowed,     // another tool, which the user lets auto-run for this language
    ShellSyntax, // "com" would put shell syntax of the script's first line into the command
    ToolOption,  // "com" would give the tool an option or a file not known to be harmless
    NotAllowed,  // another tool, not allowed: F5 runs it
};

struct AutoRunPlan {
    AutoRunGuard guard = AutoRunGuard::NotAllowed;
    QString commandTemplate; // the template an auto-run runs; empty unless it runs
    QString held;            // ToolOption: the word of the first line that holds the run
    bool heldOption = false; // that word is one of the language's options, not the first line's
    bool runs() const { return !commandTemplate.isEmpty(); }
};

// The auto-run of a language's template over the script; allowed: the user lets this language
// auto-run whatever its tool. appDir: the program folder the batch runs in, where the shell
// would expand a pattern of the first line into file names. options: the language's own
// option words (the script window's switches), put into the template as every run puts them
// and held to the same rule as the first line's.
AutoRunPlan autoRunPlan(const QString& commandTemplate, QByteArrayView script, bool allowed,
                        const QString& appDir = {}, const QStringList& options = {});

// For a template that runs sed, gawk or grep (tool: "sed", "gawk", "grep"): the first word that
// "com" gives the tool, as the shell and the tool's own option parsing take the command line,
// which is neither an option known to be harmless while typing nor the object work file; empty
// when there is none. The template's bytes from givenFrom to givenTo (its UTF-8) are read as
// the user's too, as the first line is: the options the switches put in.
QString toolOptionHeld(const QString& commandTemplate, const char* tool, QByteArrayView script,
                       const QString& appDir, qsizetype givenFrom = 0, qsizetype givenTo = 0);

// Whether the line, put unquoted into a shell command, does more than give words: operators,
// redirections, command substitution, variables, a comment, an open quote.
bool isShellSyntax(QByteArrayView line);

} // namespace ruvex
