/*
 * Writes a tool's input files and batch into a folder, runs the batch and reads its result files
 * into a ToolOutcome. toolRun does this in one call, while ToolProcess starts the batch and emits
 * finished once the outcome is filled; both share the writing and reading helpers.
 */
#include "run/toolrun.h"

#include "core/textfile.h"
#include "run/workfolder.h"

namespace ruvex {

namespace {

QString workFile(const ToolRun& run, const QString& name) {
    return run.appDir + name;
}

// An old batch must never run on half-new files: false at the first that is not written.
bool writeWorkFiles(const ToolRun& run, Failure* failure) {
    std::vector<WorkFile> files = run.inputs;
    files.push_back({run.batchName, run.batchLine});
    // Written with no bytes, so that content left by an earlier run is not taken for this one's.
    for (const QString& name : run.emptied)
        files.push_back({name, {}});
    return workFilesWrite(run.appDir, files, failure);
}

void readOutputs(const ToolRun& run, ToolOutcome* out) {
    if (!out->batch.started) {
        failureSet(&out->failure, Failure::Kind::Start, workFile(run, run.batchName),
                   out->batch.error);
        return;
    }
    // A stopped batch may have left its files half written, so output stays empty.
    if (out->batch.stopped)
        return;
    for (const QString& name : run.read) {
        // Entries follow the order of run.read; the list ends at the first failed read, so it can
        // be shorter than run.read.
        out->output.push_back(textFileRead(workFile(run, name), nullptr, &out->failure));
        if (out->failure)
            break;
    }
}

} // namespace

ToolOutcome toolRun(const ToolRun& run, BatchWaiter& waiter) {
    ToolOutcome out;
    if (!writeWorkFiles(run, &out.failure))
        return out;
    out.batch = batchRun(run.appDir, run.batchName, waiter, run.limits);
    out.timedOut = waiter.timedOut();
    readOutputs(run, &out);
    return out;
}

ToolProcess::ToolProcess(QObject* parent) : QObject(parent) {
    connect(&process_, &BatchProcess::finished, this, [this] {
        outcome_.batch = process_.outcome();
        readOutputs(run_, &outcome_);
        emit finished();
    });
}

ToolProcess::~ToolProcess() = default;

bool ToolProcess::start(const ToolRun& run) {
    run_ = run;
    // The views of the texts are not kept past this call.
    run_.inputs.clear();
    outcome_ = ToolOutcome();
    // Writes from the caller's run, since the inputs of the member copy are already cleared.
    if (!writeWorkFiles(run, &outcome_.failure))
        return false;
    if (!process_.start(run.appDir, run.batchName, run.limits)) {
        outcome_.batch = process_.outcome();
        readOutputs(run_, &outcome_);
        return false;
    }
    return true;
}

bool ToolProcess::isRunning() const {
    return process_.isRunning();
}

void ToolProcess::stop() {
    process_.stop();
}

} // namespace ruvex
