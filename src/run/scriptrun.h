#pragma once

#include "core/failure.h"
#include "run/batchrun.h"

#include <QString>

namespace ruvex {

struct RunInput {
    QString appDir;
    QString scriptText;
    QString objectText;
    QString commandTemplate; // the selected language's template; empty without a selection
};

struct RunOutcome {
    QString resultText;      // what the result window shows, when resultRead
    bool resultRead = false; // false: nothing was read, the result window keeps its text
    BatchOutcome batch;
    Failure failure; // a work file that could not be written or read, or a batch not started
};

// Writes "Script.$$$", "Object.$$$" and "temp.bat", runs "temp.bat" and reads "Result.$$$".
// When a work file cannot be written, or the batch cannot be started, nothing runs and nothing
// is read; failure says why.
RunOutcome scriptRun(const RunInput& input, BatchWaiter& waiter);

} // namespace ruvex
