#include "run/toolrun.h"

#include "core/textfile.h"

namespace ruvex {

ToolOutcome toolRun(const ToolRun& run, BatchWaiter& waiter) {
    ToolOutcome out;
    const auto work = [&](const QString& name) { return run.appDir + name; };
    // An old batch must never run on half-new files.
    for (const WorkFile& file : run.inputs)
        if (!textFileWrite(work(file.name), file.bytes, &out.failure))
            return out;
    if (!textFileWrite(work(run.batchName), run.batchLine, &out.failure))
        return out;
    for (const QString& name : run.emptied)
        if (!textFileWrite(work(name), {}, &out.failure))
            return out;

    out.batch = batchRun(run.appDir, run.batchName, waiter);
    out.timedOut = waiter.timedOut();
    if (!out.batch.started) {
        setFailure(&out.failure, Failure::Kind::Start, work(run.batchName), out.batch.error);
        return out;
    }
    if (out.batch.stopped)
        return out;
    for (const QString& name : run.read) {
        out.output.push_back(textFileRead(work(name), nullptr, &out.failure));
        if (out.failure)
            break;
    }
    return out;
}

} // namespace ruvex
