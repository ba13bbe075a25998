#pragma once

#include "core/programargs.h"

namespace ruvex {

// ruvex --test, without a display: each script read (its name's bytes from argv as they are),
// its language from -l or from its extension as Open finds it in the program folder's language
// table, its cases run (CasesRun) and told as TAP on standard output, a summary on standard
// error; --update writes the failing cases' results. SIGINT and SIGTERM stop the cases. The
// exit status.
int testCommandRun(int argc, char** argv, const ProgramArgs& args);

} // namespace ruvex
