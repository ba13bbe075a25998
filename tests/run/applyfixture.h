#pragma once

#include "run/applyfiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QSignalSpy>
#include <utility>

namespace ruvex::test {

// What a whole --apply run told: its exit status and what it wrote to its two outputs.
struct Applied {
    int status = -1;
    QByteArray out;
    QByteArray err;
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
    return {run.exitStatus(), out.data(), err.data()};
}

} // namespace ruvex::test
