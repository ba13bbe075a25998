#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace ruvex {

class ProcessGroup;

// One job: a program and its words, in its folder, standard input from the null device, standard
// output into a descriptor or a file of its folder, standard error into a file of its folder.
struct LocalJob {
    QByteArrayList arguments; // the program (found as the shell finds it) first; the system's bytes
    QByteArray folder;
    int output = -1;       // the job's standard output; -1: outputName in its folder
    QByteArray outputName; // where it is errorName, both go into the one file
    QByteArray errorName;
};

// Jobs started directly by this process, as xargs -P starts them (posix_spawn: no shell or
// other program between), each the leader of a process group of its own and carrying the run's
// mark, so that Stop ends whole groups and a watcher ends them all should this process be
// killed (no parent-death signal reaches a spawned job). Their ends are told on the event loop
// (a pidfd each).
class LocalJobs : public QObject {
    Q_OBJECT
public:
    explicit LocalJobs(const QString& programFolder, QObject* parent = nullptr);
    ~LocalJobs() override; // what still runs is killed and collected

    // False (and errno) when the job could not be started.
    bool start(qsizetype tag, const LocalJob& job);
    qsizetype running() const { return qsizetype(running_.size()); }
    // To each job's group, and to whatever of the run has left its group.
    void terminate();
    void kill();

signals:
    // The job's exit status, 128 + the signal that ended it.
    void ended(qsizetype tag, int status);

private:
    struct Running;
    void collect(Running* job);
    void signalAll(int signal);

    std::unique_ptr<ProcessGroup> group_;
    std::vector<QByteArray> environment_;
    std::vector<char*> envp_;
    std::vector<std::unique_ptr<Running>> running_;
};

} // namespace ruvex
