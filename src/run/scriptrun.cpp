#include "run/scriptrun.h"

#include "core/common.h"
#include "core/textfile.h"
#include "run/commandline.h"

namespace ruvex {

RunOutcome ScriptRun(const RunInput& input, BatchWaiter& waiter) {
    RunOutcome out;
    auto work = [&](const char* name) { return input.AppDir + QString::fromLatin1(name); };
    const QString line = CommandLineMake(input.CommandTemplate, input.ScriptText);
    // Nothing runs unless all three are written: an old temp.bat would run on half-new files.
    if (!TextFileWrite(work(ScriptWorkName), input.ScriptText, &out.Error, WriteMode::InPlace) ||
        !TextFileWrite(work(ObjectWorkName), input.ObjectText, &out.Error, WriteMode::InPlace) ||
        !TextFileWrite(work(BatchName), line, &out.Error, WriteMode::InPlace))
        return out;

    out.Batch = BatchRun(input.AppDir, QString::fromLatin1(BatchName), waiter);
    if (!out.Batch.started) {
        out.Error = QStringLiteral("実行できませんでした: %1").arg(out.Batch.error);
        return out;
    }
    QString readError;
    QString text = TextFileRead(work(ResultWorkName), &readError);
    if (!readError.isEmpty()) {
        out.Error = readError;
        return out;
    }
    out.ResultText = std::move(text);
    out.ResultRead = true;
    return out;
}

} // namespace ruvex
