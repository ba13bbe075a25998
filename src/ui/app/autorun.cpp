/*
 * Waits for a batch in a local event loop and, past a time limit, stops it and notes that in
 * timedOut_.
 */
#include "ui/app/autorun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace ruvex {

void AutoRunWaiter::wait(BatchProcess& process) {
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &BatchProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, [this, &process] {
        timedOut_ = true;
        process.stop(); // the loop ends once nothing of the group is left
    });
    // A process already over is not waited for, since its finished signal may have passed.
    if (!process.isRunning())
        return;
    limit.start(TimeLimitMs);
    loop.exec();
}

bool AutoRunWaiter::poll() {
    QCoreApplication::processEvents();
    return true;
}

} // namespace ruvex
