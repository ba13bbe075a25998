#pragma once

#include "core/programargs.h"

namespace ruvex {

// ruvex --explain, without a display: the script file read, its language taken from -l or
// from the file name's extension in the program folder's language table (Ruvex.cfg, or the
// built-in table), each part printed as LINE:COLUMN-COLUMN, tab, text, tab, explanation. The
// exit status: 0, 1 for a script the tool would refuse (LINE:COLUMN: why on standard error),
// 2 for a usage error.
int explainCommandRun(int argc, char** argv, const ProgramArgs& args);

// What ruvex --explain prints, for the program folder: its exit status and both outputs.
struct ExplainOutput {
    int status = 0;
    QByteArray out;
    QByteArray err;
};
ExplainOutput explainOutput(const ProgramArgs& args, const QString& programFolder);

} // namespace ruvex
