/*
 * Turns the window's texts and command template into a ToolRun, which scriptRun hands to toolRun
 * with a waiter and other callers can start themselves.
 */
#include "run/scriptrun.h"

#include "core/common.h"
#include "run/workfolder.h"

namespace ruvex {

RunOutcome scriptRun(const RunInput& input, BatchWaiter& waiter) {
    return toolRun(scriptToolRun(input), waiter);
}

ToolRun scriptToolRun(const RunInput& input) {
    ToolRun run;
    run.appDir = input.appDir;
    run.inputs = {{QString::fromLatin1(ScriptWorkName), input.script},
                  {QString::fromLatin1(ObjectWorkName), input.object}};
    run.batchName = QString::fromLatin1(BatchName);
    // The batch line is built from the script's bytes as well as the template.
    run.batchLine = workBatch(input.commandTemplate, input.script);
    // The window loads the result itself, in pieces.
    run.emptied = {QString::fromLatin1(ResultWorkName)};
    return run;
}

} // namespace ruvex
