#pragma once

#include "run/applyfiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QSignalSpy>
#include <utility>

namespace ruvex::test {

// What a whole --apply run told: its exit status and what it wrote to its two outputs; the
// work folders in the temporary folder when it told its end, the run still held.
struct Applied {
    int status = -1;
    QByteArray out;
    QByteArray err;
    QStringList folders;
};

// Runs the job to its end (a minute at most; then nothing is told).
inline Applied applyOver(ApplyJob job) {
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ApplyRun run(std::move(job), &out, &err, false);
    QSignalSpy finished(&run, &ApplyRun::finished);
    run.start();
    if (!finished.wait(60000))
        return {};
    return {run.exitStatus(), out.data(), err.data(),
            QDir::temp().entryList({QStringLiteral("ruvex-apply-*")},
                                   QDir::Dirs | QDir::NoDotAndDotDot)};
}

} // namespace ruvex::test
