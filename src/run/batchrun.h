#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace ruvex {

// Limits set on every process of a batch before it starts (setrlimit): what a run the user did
// not ask for may take. Zero: no limit.
struct RunLimits {
    qint64 memoryBytes = 0; // address space of each process
    qint64 outputBytes = 0; // the largest file a process may write
    int cpuSeconds = 0;     // CPU time of each process
    bool bounded() const { return memoryBytes > 0 || outputBytes > 0 || cpuSeconds > 0; }
};

// The address space a bounded run may take: the smaller of 2 GiB and half the physical memory.
qint64 boundedRunMemory();

// What became of one batch process.
struct BatchOutcome {
    bool started = false;
    qint64 processId = 0; // the shell's id; on POSIX also the id of its process group
    bool stopped = false; // ended by Stop
    int exitStatus = -1;  // shell's exit status, or 128 + signal
    QByteArray console;   // what it printed outside its redirection (bounded tail)
    bool consoleTruncated = false;
    QString error;    // why it could not start
    RunLimits limits; // what it ran under
};

// Which limit ended a bounded run, as far as its end tells: SIGXFSZ for the output and SIGXCPU
// for the CPU time are certain; for the address space only a failed exit whose console has a
// tool's allocation failure ("memory exhausted", "cannot allocate ...") counts.
enum class LimitHit { None, Memory, Output, Cpu };
LimitHit batchLimitHit(const BatchOutcome& outcome);

// One started batch process: "/bin/sh <command>" in the program folder, standard input from
// the null device, in a process group of its own. Output outside the redirection is kept.
class BatchProcess : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype ConsoleLimit = 256 * 1024;

    explicit BatchProcess(QObject* parent = nullptr);
    ~BatchProcess() override;

    bool start(const QString& appDir, const QString& command, const RunLimits& limits = {});
    bool isRunning() const;
    // Ends the whole process group: SIGTERM, then SIGKILL after a short grace.
    void stop();
    BatchOutcome outcome() const;

signals:
    void finished();

private:
    void finish();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Waits for a started batch process; the windows supply one that blocks input and offers Stop.
class BatchWaiter {
public:
    virtual ~BatchWaiter() = default;
    // Returns once the process has finished.
    virtual void wait(BatchProcess& process) = 0;
    // Between the pieces of a long step after the batch (loading its result): lets the windows
    // paint; false once the user has asked to stop.
    virtual bool poll() { return true; }
    // While the batch runs: the bytes of its result so far.
    virtual void progress(qint64 resultBytes) { (void)resultBytes; }
    // The run is over, its result loaded.
    virtual void finish() {}
    // The wait's own time limit ended the batch.
    virtual bool timedOut() const { return false; }
};

// Waits in a local event loop; no user interface.
class PlainBatchWaiter : public BatchWaiter {
public:
    void wait(BatchProcess& process) override;
};

// Starts the command in the program folder and returns once it has ended. The process's own
// current folder is left unchanged.
BatchOutcome batchRun(const QString& appDir, const QString& command, BatchWaiter& waiter,
                      const RunLimits& limits = {});

} // namespace ruvex
