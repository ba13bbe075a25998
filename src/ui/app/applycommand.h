#pragma once

#include "core/common.h"
#include "core/programargs.h"

namespace ruvex {

// ruvex --apply, without a display: the script file read, the language found in the program
// folder's language table (Ruvex.cfg, or the built-in table), the files run through it (see
// ApplyRun), SIGINT and SIGTERM stopping the jobs. The exit status.
int applyCommandRun(int argc, char** argv, const ProgramArgs& args);

// The template --apply and --test run for the language: its options put in as the panel's runs
// put them, --option's words when given, else those the panel keeps for it in the program
// folder's Ruvex.cf4.
QString commandLineTemplate(const LangEntry& lang, const ProgramArgs& args,
                            const QString& programFolder);

} // namespace ruvex
