#pragma once

#include "core/programargs.h"

namespace ruvex {

// ruvex --apply, without a display: the script file read, the language found in the program
// folder's language table (Ruvex.cfg, or the built-in table), the files run through it (see
// ApplyRun), SIGINT and SIGTERM stopping the jobs. The exit status.
int applyCommandRun(int argc, char** argv, const ProgramArgs& args);

} // namespace ruvex
