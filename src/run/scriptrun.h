#pragma once

#include "core/failure.h"
#include "run/batchrun.h"
#include "run/toolrun.h"

#include <QByteArrayView>
#include <QString>

namespace ruvex {

struct RunInput {
    QString appDir;
    QByteArrayView script;   // the script window's bytes
    QByteArrayView object;   // the object window's bytes
    QString commandTemplate; // the selected language's template; empty without a selection
};

using RunOutcome = ToolOutcome;

// Writes "Script.$$$", "Object.$$$" and "temp.bat", empties "Result.$$$" and runs
// "temp.bat"; the result is then in "Result.$$$". When a work file cannot be written, or the
// batch cannot be started, nothing runs; failure says why.
RunOutcome scriptRun(const RunInput& input, BatchWaiter& waiter);
// The same run for a process without a wait (ToolProcess).
ToolRun scriptToolRun(const RunInput& input);

} // namespace ruvex
