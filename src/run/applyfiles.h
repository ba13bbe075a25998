#pragma once

#include "core/failure.h"
#include "run/chain.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace ruvex {

class FileReplacement;
class HostNoise;
class LocalJobs;
class ProcessGroup;

// Why a file was not done other than by its tool: its host could not be reached, its result did
// not come back from the host, or its job did not run (the run was stopped, or no reason is
// known). With the hosts concerned, and for a host's own line what ssh said.
struct ApplyFault {
    enum class Kind { HostUnreachable, ResultLost, NotRun, Stopped };
    Kind kind = Kind::NotRun;
    QStringList hosts;
    QString detail;
};

// ruvex --apply: one script over many files, each file run through the language's template as
// F5 runs the object: here by a pool of this program's own (LocalJobs), on other hosts by GNU
// parallel.
struct ApplyJob {
    enum class Output { Standard, InPlace, Folder };
    QByteArray script;       // the script's bytes
    QString scriptName;      // what the tools' messages call the script ("Script.$$$": none)
    QString commandTemplate; // the language's template
    // A chain of more than one step runs instead of script, over each file as one pipeline,
    // each step with its template (in step order).
    Chain chain;
    QStringList templates;
    Output output = Output::Standard;
    QString suffix;        // in place: the original kept beside each file under this suffix
    QByteArray outputDir;  // folder: DIR/<file as given>, the system's bytes
    int jobs = 0;          // at a time; 0: one per core
    QString hostsFile;     // GNU parallel's sshlogin file; empty: this machine only
    QByteArrayList files;  // the names' bytes as given: a name need not be UTF-8
    QString baseDir;       // where relative files are; empty: the current folder
    QString programFolder; // the jobs carry its mark, which the panel's next start ends
    // The words of a fault, for standard error and fileFailed; unset: a plain description.
    std::function<QString(const ApplyFault&)> faultWords;
    // The words of a chain's step that failed (from 0) with its message; unset: "step N: why".
    std::function<QString(qsizetype step, const QString& why)> stepWords;
};

// How the files ended: done, failed by their tool (or in placing), not run.
struct ApplyCounts {
    qsizetype done = 0;
    qsizetype failed = 0;
    qsizetype notRun = 0;
    qsizetype total = 0;
};

// How a job on this machine runs the template. Where the template is one plain command that
// ends in "> res", the batch is that command without it and the tool's output is the job's own
// standard output, so it goes straight where it stays (a temporary beside the target, or the
// result file). Where that tool only reads its files (sed, gawk, grep without an in-place
// option; a gawk program that names no input file), obj is "$1", the user's file itself given
// as a word: no copy. Otherwise the batch is the panel's and the job works on a copy.
// A plain command of sed, gawk or grep is started as its words, with no shell between
// (command): obj's word there is the file's path, or the copy's name.
struct ApplyBatch {
    QByteArray text; // temp.bat
    bool outputIsStandard = false;
    bool objectByPath = false;
    QByteArrayList command; // empty: sh temp.bat
};
ApplyBatch applyBatchMake(const QString& commandTemplate, QByteArrayView script);

// Exit statuses of --apply.
inline constexpr int ApplyAllDone = 0;
inline constexpr int ApplySomeFailed = 1;

class ApplyRun : public QObject {
    Q_OBJECT
public:
    // Results in order go to out; failures, and the progress line when err is a terminal, to err.
    ApplyRun(ApplyJob job, QIODevice* out, QIODevice* err, bool progress,
             QObject* parent = nullptr);
    ~ApplyRun() override;

    // Starts the jobs; finished() tells the end, with the exit status.
    void start();
    // SIGINT or SIGTERM: no job starts, the running ones end; what was not yet placed stays.
    void stop();
    int exitStatus() const { return status_; }
    ApplyCounts counts() const;

signals:
    void finished(int status);
    // After each file: how many are done of how many, and the bytes read so far.
    void progressed(qsizetype done, qsizetype total, qint64 bytes);
    // A file left as it was, and why (the tool's message).
    void fileFailed(const QString& file, const QString& why);

private:
    void jobDone(qsizetype index, const QByteArray& how);
    void place(qsizetype index);
    // The result file's bytes put in place by this process: --hosts, and a file that only a
    // rewrite in place may change (hard links, another owner).
    void placeBytes(qsizetype index);
    // This machine's jobs: as many as may run started, each once it can be; the end told.
    void startLocal();
    void fill();
    void launch(qsizetype index);
    void localEnded(qsizetype index, int status);
    // A file refused before its job ran.
    void refuse(qsizetype index, const QString& why);
    void flushOut();
    void fail(qsizetype index, const QString& why);
    void readLines();
    void end();
    void showProgress(bool last);
    QString jobFolder(qsizetype index) const;
    bool remote() const { return !job_.hostsFile.isEmpty(); }
    // A file's path from the folder it was named from (this process's, or baseDir).
    QByteArray sourcePath(qsizetype index) const;
    QString objectPath(qsizetype index) const;
    QString resultPath(qsizetype index) const;
    QString consolePath(qsizetype index) const;
    // A job's work files gone; its folder kept for the next job where it holds nothing else.
    void removeJob(qsizetype index);
    // The inputs as in/<n> and the job that runs on the hosts; false when they cannot be made.
    bool prepareRemote(const QByteArray& batch);
    QStringList hostsRun_; // jobs/hosts.sh and its arguments, with --hosts
    // A start that could not be made: told, and finished() with a failure.
    void startFailed(const QByteArray& why);
    void workFolderRemove();
    QByteArray target(qsizetype index, QString* refused) const;
    // Told each temporary of a placing before it is made: the run's journal of them.
    void noteTemporary(const QByteArray& path) const;
    // At the end: each host that failed told once, each file not done named once.
    void nameNotDone();
    void tellHosts(const std::vector<ApplyFault>& faults);
    QString words(const ApplyFault& fault) const;

    ApplyJob job_;
    QIODevice* out_;
    QIODevice* err_;
    bool progress_;
    QString run_;      // the run's own folder: the job script, the work files, a folder a job
    int journal_ = -1; // the run's "temporaries": what a sweep removes after a kill
    std::unique_ptr<QProcess> parallel_;
    std::unique_ptr<LocalJobs> local_;
    ApplyBatch batch_;
    int width_ = 1;                                           // jobs at a time
    qsizetype next_ = 0;                                      // the next file to start
    QByteArray here_;                                         // the folder relative names are from
    std::vector<std::unique_ptr<FileReplacement>> replacing_; // each running file's temporary
    std::vector<QByteArray> folderOf_;    // each started file's work folder until it is done
    std::vector<QByteArray> freeFolders_; // emptied, for the next jobs
    int folders_ = 0;
    std::unique_ptr<ProcessGroup> group_;
    QByteArray pending_; // the last, unfinished line of parallel's output
    // Standard output: the results in the files' order, each once those before it are written.
    std::vector<char> done_; // 0 running, 1 succeeded, 2 failed
    qsizetype nextOut_ = 0;
    qsizetype finished_ = 0;
    qint64 bytes_ = 0;
    bool failed_ = false;
    // Each file's line came; a result that did not come back from its host.
    std::vector<char> reported_;
    std::vector<char> lost_;
    qsizetype notRun_ = 0;
    std::unique_ptr<HostNoise> noise_;
    bool stopping_ = false;
    int status_ = -1;
    QElapsedTimer clock_;
    qint64 shownAt_ = -1000;
};

// The words of a usage or start failure, for standard error.
QString applyParallelMissing();

// A file's name for a message, its bytes escaped as ls -b shows them: a byte that is not part of
// a printable UTF-8 character as \ooo, a control character as \n, \t, ..., a space and a
// backslash with a backslash before them.
QByteArray shownName(const QByteArray& name);

} // namespace ruvex
