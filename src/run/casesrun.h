#pragma once

#include "run/batchrun.h"
#include "run/cases.h"
#include "run/chain.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace ruvex {

// One case to run: the script's bytes and its language's template, over the case's input.
struct CaseTask {
    QByteArray script;
    QString commandTemplate;
    CaseFiles files;
    // A chain of more than one step runs instead of script, its result compared as a script's.
    Chain chain = {};
    QStringList templates = {};
};

// A case of the script of these steps, each with its template (in step order): a step alone
// runs as its script, more as the chain. The panel's cases and --test's are made by it.
CaseTask caseTaskOf(const Chain& chain, const QStringList& templates, CaseFiles files);

// What a case's run gave.
struct CaseOutcome {
    CaseData data;
    bool started = false;
    int status = -1; // the batch's exit status, 128 + signal
    QByteArray result;
    QByteArray console; // the tool's message (its end)
    QByteArray problem; // why it could not run (unreadable case, work files, not started)
    bool passed() const;
    CaseVerdict verdict() const;
};

// Runs each case through its template as F5 runs the object: in a work folder of its own
// (Script.$$$, Object.$$$, temp.bat, Result.$$$) under a run folder in the temporary folder,
// with an owner file so that a killed run's folder is swept by a later one. A pool of at most
// jobs worker shells runs them, each the leader of a process group and carrying the program
// folder's mark, handed one case at a time: the shells, not this process, fork the batches, so
// that the starts go on on every core. Tells each case in the cases' order.
class CasesRun : public QObject {
    Q_OBJECT
public:
    // jobs 0: one per core. programFolder: the batches carry its mark, as the panel's runs do.
    CasesRun(std::vector<CaseTask> tasks, int jobs, QString programFolder,
             QObject* parent = nullptr);
    ~CasesRun() override;

    // The workers, and so every batch they fork, under these limits (the auto-run's); before
    // start().
    void setLimits(const RunLimits& limits) { limits_ = limits; }
    // False when the run folder cannot be made (*why); caseDone and finished then never come.
    bool start(QByteArray* why);
    // SIGINT or SIGTERM: no case starts, the running ones' groups end; finished() follows.
    void stop();
    bool stopped() const { return stopping_; }
    // The run's own folder, for links a write needs (bytesFileWriteSafe).
    QByteArray folder() const { return folder_; }

signals:
    // In the cases' order, each once those before it are told.
    void caseDone(qsizetype index, const CaseOutcome& outcome);
    void finished();

private:
    struct Worker;
    void workerStart();
    // The next case that can run handed to the worker; false when none is left.
    bool hand(Worker* worker);
    void workerRead(Worker* worker);
    void workerEnded(Worker* worker);
    void caseEnded(qsizetype index, int status);
    QByteArray caseFolder(qsizetype index) const;
    void flush();

    std::vector<CaseTask> tasks_;
    int jobs_;
    QString programFolder_;
    std::optional<RunLimits> limits_;
    QByteArray folder_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::unique_ptr<Worker>> endedWorkers_; // deleted once their signals are over
    std::vector<std::unique_ptr<CaseOutcome>> outcomes_;
    qsizetype next_ = 0;          // the next case to start
    std::deque<qsizetype> again_; // handed to a shell that ended before it began them
    qsizetype told_ = 0;          // the next case to tell
    bool stopping_ = false;
    bool ended_ = false;
};

// The run folders of killed runs (their owner gone) removed from the temporary folder, and
// what those runs' batches left running in the program folder ended.
void casesRunLeftoversSweep(const QString& programFolder);

} // namespace ruvex
