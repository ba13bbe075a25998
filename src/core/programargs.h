#pragma once

#include <QString>
#include <QStringList>

namespace ruvex {

// The program's command line: ruvex [-s SCRIPT-FILE] [OBJECT-FILE].
struct ProgramArgs {
    enum class Action { Start, Help, Version, Error };
    Action action = Action::Start;
    QString objectFile; // empty: the one the workspace remembers
    QString scriptFile;
    QString error; // what was wrong, for Action::Error
};

// Parses the arguments, the program's name first. Files stay as given (relative to the
// current folder).
ProgramArgs programArgsParse(const QStringList& arguments);

// What --help prints.
QString programUsage();
// What --version prints.
QString programVersion();

// Exit statuses of a command line that does not start the panel.
inline constexpr int ExitUsage = 2;

} // namespace ruvex
