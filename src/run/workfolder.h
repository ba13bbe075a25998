#pragma once

#include "core/common.h"
#include "core/failure.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace ruvex {

// The work folder every run of a script uses, the panel's and the command line's alike: the
// script as ScriptWorkName, the object as ObjectWorkName, the batch line as BatchName, run in the
// folder with the result left in ResultWorkName (core/common.h names them). A run that keeps
// what its tool printed keeps it in ConsoleName.
inline constexpr auto ConsoleName = "console";

// A file a run writes into its work folder before its batch starts.
struct WorkFile {
    QString name;
    QByteArrayView bytes;
};

// folder's file name (folder with or without its separator at the end).
QString workPath(const QString& folder, const QString& name);
QString workPath(const QString& folder, const char* name);

// Writes each file in order, rewritten in place as work files are (textFileWrite); false (and
// *failure) at the first that is not written whole, so that an old batch never runs on half-new
// files.
bool workFilesWrite(const QString& folder, const std::vector<WorkFile>& files,
                    Failure* failure = nullptr);

// The bytes as the file at path, made (mode, less the umask) or cut to nothing first: the jobs'
// files of --apply and --test, named as bytes.
bool workBytesWrite(const QByteArray& path, QByteArrayView bytes, mode_t mode = 0666);

// The batch line the language's template gives for the script, with its line end.
QByteArray workBatch(const QString& commandTemplate, QByteArrayView script);

// The inputs of one run: the script, the object and the batch line, written in that order,
// then the result emptied, so that a batch that writes nothing shows nothing old.
struct WorkInputs {
    QByteArrayView script;
    QByteArrayView object;
    QByteArray batch;
};
std::vector<WorkFile> workFiles(const WorkInputs& inputs);
bool workInputsWrite(const QString& folder, const WorkInputs& inputs, Failure* failure = nullptr);

// The job scripts (src/run/jobs), resources of the program: what they need is given them as
// positional parameters or in their environment, never written into their text.
inline constexpr auto RemoteJobScript = "rjob.sh";        // one job of --apply --hosts, on its host
inline constexpr auto HostsRunScript = "hosts.sh";        // --apply --hosts' run of parallel
inline constexpr auto CaseWorkerScript = "caseworker.sh"; // a worker shell of --test
inline constexpr auto ExportScript = "export.sh";         // the exported script's fixed text

// The script and the batch line as printfArgument gives them, in the run folder of --hosts.
inline constexpr auto RemoteScriptArgumentName = "script.b";
inline constexpr auto RemoteBatchArgumentName = "batch.b";

// A job script's text; empty only when the program was built without it.
QByteArray jobScript(const char* name);
// The job script written to path; false (and *failure) when it is not.
bool jobScriptWrite(const char* name, const QString& path, Failure* failure = nullptr);

// The bytes as an argument of printf %b gives them back: a backslash doubled, a NUL and a line
// end as escapes, so that the text is one line that a shell variable or an environment can hold.
QByteArray printfArgument(QByteArrayView bytes);

// A run folder's owner file, its first: this process by its id and its start, so that an id the
// system has given again does not keep a dead run's folder alive.
inline constexpr auto OwnerName = "owner";
QByteArray runOwnerLine();
// Whether the owner a line names is gone (a line without a start: by its id alone).
bool runOwnerGone(const QByteArray& line);

// The run folders (prefix + "XXXXXX" in the temporary folder, this user's own) of runs that were
// killed: each whose owner is gone, once before(folder) has taken what it needs from it, and
// each that a kill left with nothing in it, not even its owner, once it is a minute old. The
// folders removed.
QByteArrayList runFoldersSweep(const QString& prefix,
                               const std::function<void(const QByteArray& folder)>& before = {});

} // namespace ruvex
