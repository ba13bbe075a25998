#pragma once

#include "run/batchrun.h"

#include <QString>

namespace ruvex {

struct RunInput {
    QString AppDir;
    QString ScriptText;
    QString ObjectText;
    QString CommandTemplate; // the selected language's template; empty without a selection
};

struct RunOutcome {
    QString ResultText;   // what the result window shows
    BatchOutcome Batch;
    QString Error;        // a work file that could not be written or read; empty when none
};

// Writes "Script.$$$", "Object.$$$" and "temp.bat", runs "temp.bat" and reads "Result.$$$".
RunOutcome ScriptRun(const RunInput& input, BatchWaiter& waiter);

} // namespace ruvex
