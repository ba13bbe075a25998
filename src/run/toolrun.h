#pragma once

#include "core/failure.h"
#include "run/batchrun.h"
#include "run/workfolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <vector>

namespace ruvex {

// One run of a tool in the program folder: the main run and each view over a script share it.
struct ToolRun {
    QString appDir;
    std::vector<WorkFile> inputs; // written in order
    QString batchName;            // the batch file, holding batchLine
    QByteArray batchLine;
    std::vector<QString>
        emptied; // emptied last, so that a batch that writes nothing shows nothing old
    std::vector<QString> read; // read back after a run that was not stopped
    RunLimits limits;          // none unless the user did not ask for the run
};

struct ToolOutcome {
    BatchOutcome batch;
    bool timedOut = false;          // the waiter's time limit stopped it
    std::vector<QByteArray> output; // one per ToolRun::read; empty when stopped or not started
    Failure failure; // a work file that could not be written or read, or a batch not started
    bool stopped() const { return batch.stopped; }
    // Ran to its end, and everything it was to give was read.
    bool finished() const { return batch.started && !batch.stopped && !failure; }
};

// Writes the inputs, the batch and the emptied files, runs the batch through the waiter and
// reads the outputs. Unless every file is written, nothing runs.
ToolOutcome toolRun(const ToolRun& run, BatchWaiter& waiter);

// The same run without a wait: start() writes the work files and starts the batch before it
// returns, so the run's input is whatever the texts were then; finished() comes once the batch
// has ended and its outputs are read.
class ToolProcess : public QObject {
    Q_OBJECT
public:
    explicit ToolProcess(QObject* parent = nullptr);
    ~ToolProcess() override;

    // False when a file could not be written or the batch not started (outcome() says why);
    // finished() then never comes.
    bool start(const ToolRun& run);
    bool isRunning() const;
    // Ends the batch's whole process group; finished() follows.
    void stop();
    const ToolOutcome& outcome() const { return outcome_; }

signals:
    void finished();

private:
    ToolRun run_;
    BatchProcess process_;
    ToolOutcome outcome_;
};

} // namespace ruvex
