#include "run/scriptrun.h"

#include "core/common.h"
#include "core/textfile.h"
#include "run/commandline.h"

namespace ruvex {

RunOutcome scriptRun(const RunInput& input, BatchWaiter& waiter) {
    RunOutcome out;
    auto work = [&](const char* name) { return input.appDir + QString::fromLatin1(name); };
    const QByteArray line = commandLineMake(input.commandTemplate, input.script) + '\n';
    // Nothing runs unless all are written: an old temp.bat would run on half-new files. The
    // result is emptied last, so that a batch that does not write it shows no old result.
    if (!textFileWrite(work(ScriptWorkName), input.script, &out.failure) ||
        !textFileWrite(work(ObjectWorkName), input.object, &out.failure) ||
        !textFileWrite(work(BatchName), line, &out.failure) ||
        !textFileWrite(work(ResultWorkName), {}, &out.failure))
        return out;

    out.batch = batchRun(input.appDir, QString::fromLatin1(BatchName), waiter);
    if (!out.batch.started)
        setFailure(&out.failure, Failure::Kind::Start, work(BatchName), out.batch.error);
    return out;
}

} // namespace ruvex
