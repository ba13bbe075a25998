#include "run/scriptrun.h"

#include "core/common.h"
#include "core/textfile.h"
#include "run/commandline.h"

namespace ruvex {

RunOutcome scriptRun(const RunInput& input, BatchWaiter& waiter) {
    RunOutcome out;
    auto work = [&](const char* name) { return input.appDir + QString::fromLatin1(name); };
    const QString line = commandLineMake(input.commandTemplate, input.scriptText);
    // Nothing runs unless all three are written: an old temp.bat would run on half-new files.
    if (!textFileWrite(work(ScriptWorkName), input.scriptText, &out.failure, WriteMode::InPlace) ||
        !textFileWrite(work(ObjectWorkName), input.objectText, &out.failure, WriteMode::InPlace) ||
        !textFileWrite(work(BatchName), line, &out.failure, WriteMode::InPlace))
        return out;

    out.batch = batchRun(input.appDir, QString::fromLatin1(BatchName), waiter);
    if (!out.batch.started) {
        setFailure(&out.failure, Failure::Kind::Start, work(BatchName), out.batch.error);
        return out;
    }
    QString text = textFileRead(work(ResultWorkName), &out.failure);
    if (out.failure)
        return out;
    out.resultText = std::move(text);
    out.resultRead = true;
    return out;
}

} // namespace ruvex
