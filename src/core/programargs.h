#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace ruvex {

// The program's command line: ruvex [-s SCRIPT-FILE] [OBJECT-FILE], or
// ruvex --apply {-s SCRIPT -l LANGUAGE | -s CHAIN}... [--in-place[=SUFFIX] | --output-dir DIR]
// [--jobs N] [--hosts FILE] [--option WORD]... FILE..., or ruvex --test [-l LANGUAGE] [--jobs N]
// [--update] [--option WORD]... SCRIPT..., or
// ruvex --explain [-l LANGUAGE] [--option WORD]... SCRIPT-FILE
// A script of --apply's chain: a file with its language (none for a chain file).
struct ScriptArg {
    QString file;
    QString language;
    bool operator==(const ScriptArg&) const = default;
};

struct ProgramArgs {
    enum class Action { Start, Help, Version, Apply, Test, Explain, Error };
    Action action = Action::Start;
    QString objectFile; // empty: the one the workspace remembers
    QString scriptFile;
    QString error; // what was wrong, for Action::Error
    // --apply and --explain.
    QString language; // --explain: empty to choose by the script file's extension
    // --apply: each -s with the -l after it, in order, the steps of one chain (a chain file's
    // steps in its place); scriptFile and language are the first's.
    QList<ScriptArg> scripts;
    bool inPlace = false;
    QString suffix;
    QByteArray outputDir; // as given, the system's bytes
    int jobs = 0;         // 0: one per core
    QString hostsFile;
    QByteArrayList files; // as given, the system's bytes: a name need not be UTF-8
    // --test: the scripts are files; their places among the arguments (the program's name at
    // 0), so that their bytes can be taken from the command line as they are.
    bool update = false;
    QList<int> fileArguments;
    // --apply, --test and --explain: --option WORD, each a word put into the language's template;
    // given at all, they stand for the options the panel keeps for the language (an empty WORD for
    // none).
    QStringList options;
    bool optionsGiven = false;
};

// Parses the arguments as the system gave them, the program's name first. Files stay as given
// (relative to the current folder).
ProgramArgs programArgsParse(const QByteArrayList& arguments);
// The same, from words in the locale's encoding.
ProgramArgs programArgsParse(const QStringList& arguments);

// What --help prints.
QString programUsage();
// What --version prints.
QString programVersion();

// Exit statuses of a command line that does not start the panel.
inline constexpr int ExitUsage = 2;

} // namespace ruvex
