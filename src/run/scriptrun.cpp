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
    if (!textFileWrite(work(ScriptWorkName), input.scriptText, &out.error, WriteMode::InPlace) ||
        !textFileWrite(work(ObjectWorkName), input.objectText, &out.error, WriteMode::InPlace) ||
        !textFileWrite(work(BatchName), line, &out.error, WriteMode::InPlace))
        return out;

    out.batch = batchRun(input.appDir, QString::fromLatin1(BatchName), waiter);
    if (!out.batch.started) {
        out.error = QStringLiteral("実行できませんでした: %1").arg(out.batch.error);
        return out;
    }
    QString readError;
    QString text = textFileRead(work(ResultWorkName), &readError);
    if (!readError.isEmpty()) {
        out.error = readError;
        return out;
    }
    out.resultText = std::move(text);
    out.resultRead = true;
    return out;
}

} // namespace ruvex
