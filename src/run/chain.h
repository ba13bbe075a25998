#pragma once

#include "run/batchrun.h"
#include "run/toolrun.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace ruvex {

// One step of a chain: a language (its name in the language table) and a script.
struct ChainStep {
    QString language;
    QByteArray script;
    QString scriptFile; // where the script is kept; empty when it is held inline
    bool operator==(const ChainStep&) const = default;
};

// Steps whose results flow on: the object goes into the first step, the result of each is the
// object of the next, and the last one's result is the chain's. One step is a plain script.
struct Chain {
    QList<ChainStep> steps;
    bool operator==(const Chain&) const = default;
};

// The work files of a step (from 0): the first step's are the panel's own, so that a chain of one
// step is exactly a script's run; the status and messages files are a longer chain's only.
QString chainScriptName(qsizetype step); // "Script.$$$", "Script2.$$$", ...
QString chainStatusName(qsizetype step); // "Status1.$$$", ...
QString chainErrorName(qsizetype step);  // "Error1.$$$", ...
// Where a longer chain's batch leaves the failing step's number (from 1), for a job to tell it.
inline constexpr auto ChainFailedName = "Failed.$$$";

// The batch of a chain, given each step's command template (in step order): for one step the
// script's temp.bat line; for more, one pipeline whose first stage reads "Object.$$$", whose
// later stages read the one before through a pipe (each template's obj as /dev/stdin), whose
// last stage writes "Result.$$$" (the others' res as /dev/stdout), each stage's exit status and
// messages in a file of its own; then the messages go to standard error in step order and the
// batch ends with the failing step's status (chainFailedStep's rule).
// firstObject and lastResult, where given, are the words of the first step's obj and the last
// step's res in place of the work files (--apply's: the user's file as "$1", standard output).
QByteArray chainBatchLine(const Chain& chain, const QStringList& templates,
                          const QByteArray& firstObject = {}, const QByteArray& lastResult = {});

// One run of the whole chain over the object in the work folder: every step's script, the
// object, the batch; the result is then in "Result.$$$". The views are of the chain's scripts
// and of object: both must outlive the run's start.
ToolRun chainToolRun(const QString& appDir, const Chain& chain, const QStringList& templates,
                     QByteArrayView object);

// How a finished chain run ended: the step that failed (from 0; -1 when none did), its exit
// status (-1 when it ended before telling it) and its messages.
struct ChainOutcome {
    qsizetype failedStep = -1;
    int status = 0;
    QByteArray message;
    bool failed() const { return failedStep >= 0; }
};

// The step that failed among the steps' statuses (-1: unknown): the first that did not end with
// 0, a step before the last ended by SIGPIPE aside (a later step stopped reading, which is its
// own); -1 when none failed.
qsizetype chainFailedStep(const QList<int>& statuses);

// Reads a finished run's outcome from the work folder (its status and messages files; a chain
// of one step from the batch's own status and console). A stopped or unstarted run failed none.
ChainOutcome chainOutcomeRead(const QString& folder, qsizetype steps, const BatchOutcome& batch);

} // namespace ruvex
